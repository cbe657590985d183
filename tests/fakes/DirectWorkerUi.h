// SPDX-License-Identifier: GPL-3.0-or-later
// A WorkerUi without a window: every hand-off is done at once on the worker's
// thread. For tests and programs with no main-thread views.
#pragma once

#include "app/WorkerUi.h"
#include "pipeline/FileList.h"

#include <QStringList>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace kalvio
{

// Carries out each call on the calling thread before it returns, so a test needs no event loop and
// has nothing to wait for. Batch rows go straight into the caller's file list, while status texts,
// progress steps, the button state and beeps are recorded for reading back. The texts and steps
// share one mutex and the two simple values are atomic, so another thread may read them while the
// worker runs.
class DirectWorkerUi : public WorkerUi
{
public:
    explicit DirectWorkerUi(FileList& list) : mList(list) {}

    void setExportButtonsHidden(bool hidden) override { mButtonsHidden = hidden; }
    void appendBatchRows(const FileEntryList& items) override { mList.append(items); }
    void reloadRows() override {}
    void showStatus(const QString& text) override
    {
        std::lock_guard lock(mLock);
        // Both change under one lock, so the status never differs from the last history entry.
        mStatus = text;
        mStatusHistory << text;
    }
    // Every status shown, oldest first.
    QStringList statusHistory() const
    {
        std::lock_guard lock(mLock);
        return mStatusHistory;
    }
    void rowChanged(const FileEntryPtr&) override {}
    void beep() override { ++mBeeps; }
    void refreshSelection() override {}
    void showProgress(int done, int total, double) override
    {
        std::lock_guard lock(mLock);
        mProgress.push_back({done, total});
    }
    std::vector<std::pair<int, int>> progress() const
    {
        std::lock_guard lock(mLock);
        return mProgress;
    }

    QString status() const
    {
        std::lock_guard lock(mLock);
        return mStatus;
    }
    bool buttonsHidden() const { return mButtonsHidden; }
    int beeps() const { return mBeeps; }

private:
    // Not owned: the list must outlive this object, and mLock does not guard it.
    FileList& mList;
    mutable std::mutex mLock;
    QString mStatus;
    QStringList mStatusHistory;
    std::vector<std::pair<int, int>> mProgress;
    std::atomic<bool> mButtonsHidden{false};
    std::atomic<int> mBeeps{0};
};

} // namespace kalvio
