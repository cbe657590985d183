// SPDX-License-Identifier: GPL-3.0-or-later
// mBatchTotalsSaved: the bytes saved since the application
// started. The controller owns one; the worker adds on its thread, the main
// thread and the completion step read.
//
// A lock that the worker may only try would lose every saving that meets it
// busy. Here the figure is one atomic counter:
// every saving is counted, and neither adding nor reading ever waits.
#pragma once

#include <atomic>
#include <cstdint>

namespace kalvio
{

class SavingsTotals
{
public:
    // Any thread. Adds sourceSize - outputSize when the output came out smaller;
    // anything else adds nothing, so the figure never shrinks.
    void addSaving(int64_t sourceSize, int64_t outputSize)
    {
        if (sourceSize > outputSize) {
            mBatchTotalsSaved.fetch_add(sourceSize - outputSize, std::memory_order_relaxed);
        }
    }

    // Any thread, never waits.
    int64_t batchTotalsSaved() const { return mBatchTotalsSaved.load(std::memory_order_relaxed); }

    // The all-time figure: this run's savings plus the stored total.
    int64_t allTime(int64_t storedTotal) const { return batchTotalsSaved() + storedTotal; }

private:
    std::atomic<int64_t> mBatchTotalsSaved{0};
};

} // namespace kalvio
