// SPDX-License-Identifier: GPL-3.0-or-later
// The window's batch: turns dropped paths into rows, waits its turn, runs
// every row not processed yet through the shared BatchRunner, and shows each
// outcome in its row, the status line, the history log and the notices.
//
// Threads: run() is called on a worker thread of its own (one per drop); it
// talks to the main thread only through WorkerUi.
#pragma once

#include "pipeline/BatchRunner.h"
#include "pipeline/FileEntry.h"

#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>

namespace kalvio
{

class SavingsTotals;
class FileList;
class FileManagerReveal;
class Preferences;
class CompletionReporter;
class WorkerUi;

struct WorkerContext {
    Preferences& prefs;
    FileList& fileList;
    // Held for a whole batch, so batches run one after another.
    std::mutex& batchLock;
    SavingsTotals& totals;
    CompletionReporter& reporter;
    FileManagerReveal& reveal;
    WorkerUi& ui;
    // Shows the photo whose turn has come in the compare view and the
    // information strip; called on the worker thread.
    std::function<void(const RenderedPhoto& photo)> showProcessing;
    // Set by the Stop button: the batch ends after the photo in progress.
    // Cleared when a batch starts. Null: batches cannot be stopped.
    std::atomic<bool>* stop = nullptr;
};

class OptimizeWorker
{
public:
    explicit OptimizeWorker(WorkerContext context) : mContext(std::move(context)) {}

    void run(const QStringList& paths);

private:
    void showStopped(const FileEntryPtr& row);
    FileEntryList collect(const QStringList& paths);
    void showOutcome(const FileEntryPtr& row, const PhotoOutcome& outcome, const QString& logFile);
    void showWritten(const FileEntryPtr& row, const PhotoOutcome& outcome, QString& record);
    void showNotWritten(const FileEntryPtr& row, const QString& message, const QString& reason,
                        QString& record);
    void showUnreadable(const FileEntryPtr& row, const PhotoOutcome& outcome,
                        const QString& logFile);
    void finish();
    void notice(const QString& subtitle, const QString& text);

    WorkerContext mContext;
};

} // namespace kalvio
