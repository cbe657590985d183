// SPDX-License-Identifier: GPL-3.0-or-later
// Runs jobs one at a time on a thread of its own, where only the newest job
// counts: one posted while another waits takes its place, and a running job
// can ask whether a newer one has been posted since it began (then it should
// stop, as its result is no longer wanted). For work a user supersedes by
// acting again, such as loading the photo just selected.
//
// Threads: post(), busy() and waitUntilIdle() from any thread but the
// runner's own; the destructor lets the running job end, drops a waiting one
// and joins the thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace kalvio
{

class LatestJobRunner
{
public:
    // True once a newer job has been posted: the running one may stop.
    using Superseded = std::function<bool()>;
    using Job = std::function<void(const Superseded& superseded)>;

    LatestJobRunner() = default;
    ~LatestJobRunner();
    LatestJobRunner(const LatestJobRunner&) = delete;
    LatestJobRunner& operator=(const LatestJobRunner&) = delete;

    void post(Job job);
    // A job runs or waits.
    bool busy() const;
    // Blocks until no job runs or waits.
    void waitUntilIdle();

private:
    void loop();

    mutable std::mutex mLock;
    std::condition_variable mWake;
    std::condition_variable mIdle;
    std::optional<Job> mWaiting;
    bool mRunning = false;
    bool mQuit = false;
    std::uint64_t mPosted = 0;
    std::thread mThread; // started with the first job
};

} // namespace kalvio
