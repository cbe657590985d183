// SPDX-License-Identifier: GPL-3.0-or-later
// A program started with standard input, output or error closed (as cron or a
// service manager may start it) would hand those descriptor numbers to the
// next files it opens: a log line meant for standard error would then land in
// a photo being written. Call first thing in main().
#pragma once

namespace kalvio
{

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed.
void ensureStandardStreamsOpen();

} // namespace kalvio
