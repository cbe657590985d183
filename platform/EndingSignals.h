// SPDX-License-Identifier: GPL-3.0-or-later
// What a program does when SIGINT, SIGTERM or SIGHUP end it: the hidden
// temporary files of outputs being written are removed (an unnamed one goes
// by itself), and the program ends with status 128 + the signal's number.
#pragma once

namespace kalvio
{

// Installs a handler that hands the signal to a thread of its own, which
// removes the temporaries and ends the program; called once, early, in a
// program's main(). A signal ignored by whoever started the program (nohup)
// stays ignored.
void removeTemporaryFilesOnEndingSignals();

} // namespace kalvio
