// SPDX-License-Identifier: GPL-3.0-or-later
// Notices and the end-of-batch step (postNotice,
// reportBatchEnd) without the window: what reaches the window goes
// through hooks the controller sets, each of which must hand its work to the
// main thread without waiting.
#pragma once

#include <QString>
#include <functional>
#include <mutex>

namespace kalvio
{

class Preferences;
class Notifier;
class SavingsTotals;

class CompletionReporter
{
public:
    struct Hooks {
        // The summary (rich text) for the status line.
        std::function<void(const QString& statusHtml)> showStatus;
        // Select the file table's last row, if any, then show the zip and HEIF
        // buttons.
        std::function<void()> selectLastRowAndShowButtons;
    };

    // All three must outlive the reporter.
    CompletionReporter(const SavingsTotals& totals, const Preferences& prefs, Notifier& notifier);
    void setHooks(Hooks hooks);
    // The lock held while the totals are read and the summary is built (the
    // selection refresh only tries it); released before the notice is posted.
    void setTotalLock(std::mutex* lock) { mTotalLock = lock; }

    // Any thread: a system notice, or its log line where none can be shown.
    void postNotice(const QString& title, const QString& subtitle, const QString& informativeText);

    // The worker's thread, once at the end of every batch: status text first,
    // then the notice, then the selection and buttons. `fileCount` is the
    // number of rows in the file list. Never waits for the main thread.
    void reportBatchEnd(qsizetype fileCount);

private:
    const SavingsTotals& mTotals;
    const Preferences& mPrefs;
    Notifier& mNotifier;
    Hooks mHooks;
    std::mutex* mTotalLock = nullptr;
};

} // namespace kalvio
