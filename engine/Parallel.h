// SPDX-License-Identifier: GPL-3.0-or-later
// The engine runs no threads of its own choosing: a step that can split its
// work takes a runner from its caller, which decides where the parts run (a
// pool of the program's, new threads, or the calling thread).
#pragma once

#include <functional>

namespace kalvio::engine
{

// Runs `task(0)` ... `task(count - 1)`, in any order and at once or not, and
// returns when all have returned. The tasks write disjoint data.
using ParallelRunner = std::function<void(int count, const std::function<void(int)>& task)>;

// Every task on the calling thread, one after the other.
void runOnCallingThread(int count, const std::function<void(int)>& task);

// Each task on a thread of its own, started for the call; a thread the
// system refuses runs its task on the calling thread instead, so the work
// is always done.
void runOnNewThreads(int count, const std::function<void(int)>& task);

} // namespace kalvio::engine
