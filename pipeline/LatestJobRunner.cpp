// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/LatestJobRunner.h"

namespace kalvio
{

// Runs jobs on one thread from a single waiting slot: post() fills the slot, replacing what waits
// there, and wakes loop(), which empties it and calls the job. mPosted counts the posts, so a job
// learns it is superseded when the count has moved on.
LatestJobRunner::~LatestJobRunner()
{
    {
        std::lock_guard lock(mLock);
        mQuit = true;
        mWaiting.reset();
        ++mPosted; // the running job may stop early
    }
    mWake.notify_all();
    // Joined with mLock released, since loop() needs it to wake and leave.
    if (mThread.joinable()) {
        mThread.join();
    }
}

void LatestJobRunner::post(Job job)
{
    {
        std::lock_guard lock(mLock);
        mWaiting = std::move(job);
        ++mPosted;
        if (!mThread.joinable()) {
            mThread = std::thread([this] { loop(); });
        }
    }
    mWake.notify_one();
}

bool LatestJobRunner::busy() const
{
    std::lock_guard lock(mLock);
    return mRunning || mWaiting.has_value();
}

void LatestJobRunner::waitUntilIdle()
{
    std::unique_lock lock(mLock);
    mIdle.wait(lock, [this] { return !mRunning && !mWaiting.has_value(); });
}

void LatestJobRunner::loop()
{
    std::unique_lock lock(mLock);
    while (true) {
        mWake.wait(lock, [this] { return mQuit || mWaiting.has_value(); });
        if (mQuit) {
            break;
        }
        Job job = std::move(*mWaiting);
        mWaiting.reset();
        mRunning = true;
        // Read under the same lock as the job: after two quick posts the second runs with 2, and a
        // third makes its check true.
        const std::uint64_t mine = mPosted;
        // Released because the job's check locks mLock itself, and post() must get in meanwhile.
        lock.unlock();
        job([this, mine] {
            std::lock_guard check(mLock);
            return mPosted != mine;
        });
        // The job's captures go before anyone is told the runner is idle.
        job = nullptr;
        lock.lock();
        mRunning = false;
        if (!mWaiting.has_value()) {
            mIdle.notify_all();
        }
    }
    mRunning = false;
    mIdle.notify_all();
}

} // namespace kalvio
