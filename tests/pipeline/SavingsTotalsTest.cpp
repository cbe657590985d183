// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/SavingsTotals.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace kalvio;

TEST(SavingsTotals, OnlySmallerOutputsAddTheirSaving)
{
    SavingsTotals totals;
    totals.addSaving(1000000, 456789);
    EXPECT_EQ(totals.batchTotalsSaved(), 543211);
    totals.addSaving(1000, 1000);
    totals.addSaving(1000, 2000);
    EXPECT_EQ(totals.batchTotalsSaved(), 543211);
    EXPECT_EQ(totals.allTime(10), 543221);
}

// The fault the issue mends: a saving met by a busy lock was lost. Many adders
// and a reader that never stops reading: every saving is counted.
TEST(SavingsTotals, EverySavingIsCountedWhileTheMainThreadReads)
{
    SavingsTotals totals;
    std::atomic<bool> stop = false;
    int64_t lastSeen = 0;
    bool neverShrank = true;
    std::thread reader([&] {
        while (!stop) {
            const int64_t now = totals.batchTotalsSaved();
            neverShrank = neverShrank && now >= lastSeen;
            lastSeen = now;
        }
    });
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&totals] {
            for (int i = 0; i < 100000; ++i) {
                totals.addSaving(300, 100);
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    stop = true;
    reader.join();
    EXPECT_EQ(totals.batchTotalsSaved(), int64_t{4} * 100000 * 200);
    EXPECT_TRUE(neverShrank);
}
