// SPDX-License-Identifier: GPL-3.0-or-later
// The window's batches: each drop or open is one batch; they run one after
// another, in the order asked for, each on a thread of its own. A batch's
// rows join the file list when its turn comes, together with the rows a
// stopped batch left; the controller turns what the batch reports into the
// rows' values, the totals and what the window shows, and ends each batch
// with its summary.
//
// Threads: main thread only; the batches' reports arrive there.
#pragma once

#include "platform/FilePath.h"

#include "app/PhotoBatch.h"

#include <QImage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <deque>
#include <optional>
#include <vector>

class QThread;

namespace kalvio
{

class CompletionReporter;
class FileManagerReveal;
class FileTableModel;
class Notifier;
class Preferences;
class SavingsTotals;

class BatchController : public QObject
{
    Q_OBJECT
public:
    // Everything given must outlive the controller.
    BatchController(const Preferences& prefs, FileTableModel& rows, SavingsTotals& totals,
                    CompletionReporter& reporter, Notifier& notifier, FileManagerReveal& reveal,
                    QObject* parent = nullptr);
    // Stops a running batch and waits for its thread.
    ~BatchController() override;

    // A batch for `paths` (files and folders), after those asked for before.
    void openFiles(const PathList& paths);
    // Ends the running batch after the photo in progress; batches asked for
    // later still run.
    void stop();
    // Stops the running batch and drops the drops waiting for their turn:
    // for quitting, when nothing more is to start.
    void stopAll();
    // A batch runs or waits for its turn.
    bool busy() const { return mBatch != nullptr || !mWaiting.empty(); }
    // Runs the event loop until no batch runs or waits (tests).
    void waitUntilIdle();
    // Given to every batch started from now on (tests).
    void setProbe(BatchProbe probe) { mProbe = std::move(probe); }

signals:
    void batchStarted();
    void statusChanged(const QString& text);
    // `total` 0 ends the display.
    void progressChanged(int done, int total, double secondsLeft);
    void stopping();
    // The photo whose turn has come, for the compare view when no row is
    // selected: its metadata and preview.
    void photoStarted(const std::optional<QVariantMap>& metadata, const QImage& preview);
    // A batch ended: its summary (rich text) for the status line.
    void batchFinished(const QString& summaryHtml);
    void idle();

private:
    void startNext();
    void addFoundRows(const QList<FoundPhoto>& photos);
    void finishPhoto(int index, const PhotoOutcome& outcome);
    void endBatch();

    const Preferences& mPrefs;
    FileTableModel& mRows;
    SavingsTotals& mTotals;
    CompletionReporter& mReporter;
    Notifier& mNotifier;
    FileManagerReveal& mReveal;
    BatchProbe mProbe;
    std::deque<PathList> mWaiting;
    PhotoBatch* mBatch = nullptr;
    QThread* mThread = nullptr;
    // The running batch's rows, by the batch's photo index.
    std::vector<quint64> mBatchRows;
    // Photos of the running batch that were processed (not stopped).
    int mBatchProcessed = 0;
};

} // namespace kalvio
