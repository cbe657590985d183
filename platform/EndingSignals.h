// SPDX-License-Identifier: GPL-3.0-or-later
// What a program does when SIGINT, SIGTERM or SIGHUP end it: the hidden
// temporary files of outputs being written are removed (an unnamed one goes
// by itself), and the program ends with status 128 + the signal's number.
#pragma once

namespace kalvio
{

// Blocks the three in the calling thread and the threads it starts later,
// and leaves them to a thread of its own; called once, first thing in a
// program's main(), before any other thread starts. A signal ignored by
// whoever started the program (nohup) stays ignored.
void removeTemporaryFilesOnEndingSignals();

} // namespace kalvio
