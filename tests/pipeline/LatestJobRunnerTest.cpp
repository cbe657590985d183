// SPDX-License-Identifier: GPL-3.0-or-later
// Only the newest job counts: waiting jobs are replaced, a running one learns
// it was superseded, and the runner ends cleanly with work in hand.
#include "pipeline/LatestJobRunner.h"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

using namespace kalvio;

namespace
{

// A gate a job waits at until the test opens it.
class Gate
{
public:
    void open()
    {
        std::lock_guard lock(mLock);
        mOpen = true;
        mChanged.notify_all();
    }
    void waitOpen()
    {
        std::unique_lock lock(mLock);
        mChanged.wait(lock, [this] { return mOpen; });
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mOpen = false;
};

} // namespace

TEST(LatestJobRunner, OnlyTheNewestWaitingJobRunsAndTheRunningOneLearnsOfIt)
{
    LatestJobRunner runner;
    Gate started;
    Gate release;
    std::atomic<bool> firstSuperseded{false};
    std::mutex ranLock;
    std::vector<int> ran;
    auto record = [&](int job) {
        std::lock_guard lock(ranLock);
        ran.push_back(job);
    };
    runner.post([&](const LatestJobRunner::Superseded& superseded) {
        started.open();
        release.waitOpen();
        firstSuperseded = superseded();
        record(1);
    });
    started.waitOpen();
    EXPECT_TRUE(runner.busy());
    for (int job = 2; job <= 4; ++job) {
        runner.post([&record, job](const LatestJobRunner::Superseded& superseded) {
            EXPECT_FALSE(superseded()) << "nothing newer was posted";
            record(job);
        });
    }
    release.open();
    runner.waitUntilIdle();
    EXPECT_FALSE(runner.busy());
    EXPECT_TRUE(firstSuperseded);
    EXPECT_EQ(ran, (std::vector<int>{1, 4}));
}

// Going away tells the running job to stop, as a newer job would, and waits
// for it: a slow decode nobody wants any more ends early.
TEST(LatestJobRunner, EndingStopsTheRunningJobAndWaitsForIt)
{
    std::atomic<bool> stopped{false};
    Gate started;
    {
        LatestJobRunner runner;
        runner.post([&](const LatestJobRunner::Superseded& superseded) {
            started.open();
            while (!superseded()) {
                std::this_thread::yield();
            }
            stopped = true;
        });
        started.waitOpen();
    }
    EXPECT_TRUE(stopped);
}
