// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemLog.h"
#include "fakes/SystemLogCapture.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace kalvio;

// Checks the system log through SystemLogCapture, which collects lines while it lives, whichever
// of the two write calls they come from. A line is kept as one entry even when it contains
// newlines.
TEST(SystemLog, CaptureKeepsTheExactLines)
{
    SystemLogCapture capture;
    systemLog(QStringLiteral("default set"));
    SystemLog::write(QStringLiteral("\nTitle: Kalvio\nsub\n\"text\""));
    EXPECT_EQ(capture.lines(), QStringList({QStringLiteral("default set"),
                                            QStringLiteral("\nTitle: Kalvio\nsub\n\"text\"")}));
}

TEST(SystemLog, NothingIsCapturedAfterTheCaptureEnds)
{
    {
        SystemLogCapture capture;
        systemLog(QStringLiteral("one"));
        EXPECT_EQ(capture.count(QStringLiteral("one")), 1);
    }
    // Written while no capture is alive, so neither the ended one nor the one created next may
    // hold it.
    systemLog(QStringLiteral("after the capture"));
    SystemLogCapture second;
    EXPECT_TRUE(second.lines().isEmpty());
}

TEST(SystemLog, LinesFromSeveralThreadsAllArrive)
{
    SystemLogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i) {
                systemLog(QStringLiteral("thread %1 line %2").arg(t).arg(i));
            }
        });
    }
    // All writers must be finished before counting: 4 threads with 50 lines each make 200.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(capture.lines().size(), 200);
    EXPECT_TRUE(capture.contains(QStringLiteral("thread 3 line 49")));
}
