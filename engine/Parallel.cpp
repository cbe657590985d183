// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Parallel.h"

#include <system_error>
#include <thread>
#include <vector>

namespace kalvio::engine
{

void runOnCallingThread(int count, const std::function<void(int)>& task)
{
    for (int i = 0; i < count; ++i) {
        task(i);
    }
}

void runOnNewThreads(int count, const std::function<void(int)>& task)
{
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(count > 0 ? count : 0));
    // The calling thread takes the last part itself: one thread fewer to start.
    for (int i = 0; i + 1 < count; ++i) {
        try {
            threads.emplace_back(task, i);
        } catch (const std::system_error&) {
            task(i); // no thread to be had (a process at its limit): do it here
        }
    }
    if (count > 0) {
        task(count - 1);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

} // namespace kalvio::engine
