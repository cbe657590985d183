// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/BatchController.h"

#include "app/CompletionReporter.h"
#include "app/FileTableModel.h"
#include "pipeline/MemoryTuning.h"
#include "pipeline/SavingsTotals.h"
#include "platform/FileManagerReveal.h"
#include "platform/SystemLog.h"
#include "prefs/Preferences.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>

namespace kalvio
{

// Runs drops as batches, one at a time, and carries their reports into the rows and totals.
// openFiles() puts paths in mWaiting; startNext() takes the first, copies the preferences into a
// request and runs a PhotoBatch on a new thread; endBatch() cleans up, reports and calls
// startNext() again, which emits idle when the queue is empty. The PhotoBatch is created on the
// controller's thread but runs on its own, so signals emitted from run() are queued to the slots
// here, which can then change the rows without locks. mBatchRows ties the batch's photo indexes to
// row ids.
BatchController::BatchController(const Preferences& prefs, FileTableModel& rows,
                                 SavingsTotals& totals, CompletionReporter& reporter,
                                 Notifier& notifier, FileManagerReveal& reveal, QObject* parent)
    : QObject(parent), mPrefs(prefs), mRows(rows), mTotals(totals), mReporter(reporter),
      mNotifier(notifier), mReveal(reveal)
{
}

BatchController::~BatchController()
{
    mWaiting.clear();
    if (mBatch != nullptr) {
        mBatch->stop();
        // The batch object must live until run() has returned, so the wait comes before both
        // deletes. endBatch() plays no part here, as its queued call needs an event loop and this
        // thread is blocked.
        mThread->wait();
        delete mThread;
        delete mBatch;
    }
}

void BatchController::openFiles(const PathList& paths)
{
    if (mPrefs.debug()) {
        systemLog(QStringLiteral("\noptimizing now.. calling BG thread with %1").arg(paths.size()));
    }
    mWaiting.push_back(paths);
    // While a batch runs the paths only wait; endBatch() gets to them through startNext().
    if (mBatch == nullptr) {
        startNext();
    }
}

void BatchController::stop()
{
    if (!busy()) {
        return;
    }
    // Photos dropped after the running batch still get their turn: their
    // rows are not even in the list yet, so stopping them would lose them.
    if (mBatch != nullptr) {
        mBatch->stop();
    }
    emit stopping();
}

void BatchController::stopAll()
{
    // Emptied before the stop, so that startNext() finds nothing when the running batch ends and
    // emits idle.
    mWaiting.clear();
    stop();
}

void BatchController::waitUntilIdle()
{
    // With nothing running, no batch end would come to emit idle, and the loop below would not
    // return.
    if (!busy()) {
        return;
    }
    QEventLoop loop;
    connect(this, &BatchController::idle, &loop, &QEventLoop::quit);
    loop.exec();
}

void BatchController::startNext()
{
    if (mWaiting.empty()) {
        emit idle();
        return;
    }
    BatchRequest request;
    request.inputs = mWaiting.front();
    mWaiting.pop_front();
    // Read once, so every photo of the batch is written alike even when the
    // preferences change while it runs.
    if (const std::optional<QString> folder = mPrefs.outputFolder()) {
        request.settings.outputFolder = pathFromText(*folder);
    }
    request.settings.keepDates = mPrefs.keepFileDates();
    request.settings.animationsAsStills = mPrefs.animationsAsStills();
    request.settings.cameraData = {mPrefs.keepCameraData(), mPrefs.removeLocation()};
    request.settings.targetLook = mPrefs.batchLook();
    request.settings.lossless = mPrefs.encoding() == Preferences::Encoding::Lossless;
    if (mPrefs.encoding() == Preferences::Encoding::MaxBytes) {
        // Counts 1000 bytes to the kilobyte and widens before multiplying: 500 gives 500,000, and
        // 3,000,000 gives 3,000,000,000, which a 32-bit int could not hold.
        request.settings.maxBytes = qint64(mPrefs.maxKilobytes()) * 1000;
    }
    // A lossless request keeps its default size limits, even if the preferences have some set.
    if (!request.settings.lossless) {
        request.settings.maxEdge = mPrefs.maxEdge();
        request.settings.maxMegapixels = mPrefs.maxMegapixels();
    }
    request.logEnabled = mPrefs.logEnabled();
    request.debug = mPrefs.debug();
    request.rowsBefore = mRows.rowCount();
    request.probe = mProbe;
    // Rows left unprocessed take the first indexes, and addFoundRows() appends the new ones: with
    // 2 old rows and 3 found photos, indexes 0 and 1 are the old rows and 2 to 4 the found ones.
    // The retry list must keep this same order, or results would land in the wrong rows.
    mBatchRows = mRows.unprocessedRows();
    mBatchProcessed = 0;
    for (const quint64 id : mBatchRows) {
        request.retry.push_back(mRows.rowById(id)->path);
    }

    mBatch = new PhotoBatch(std::move(request), mNotifier, this);
    connect(mBatch, &PhotoBatch::photosFound, this, &BatchController::addFoundRows);
    connect(mBatch, &PhotoBatch::statusChanged, this, &BatchController::statusChanged);
    connect(mBatch, &PhotoBatch::progressChanged, this, &BatchController::progressChanged);
    connect(mBatch, &PhotoBatch::photoStarted, this,
            [this](int index, const std::optional<QVariantMap>& metadata, const QImage& preview) {
                if (index >= 0 && static_cast<size_t>(index) < mBatchRows.size()) {
                    mRows.addRowInProgress(mBatchRows[static_cast<size_t>(index)]);
                }
                emit photoStarted(metadata, preview);
            });
    connect(mBatch, &PhotoBatch::photoFinished, this, &BatchController::finishPhoto);
    connect(mBatch, &PhotoBatch::finished, this, &BatchController::endBatch);
    emit batchStarted();
    // The thread gets its own copy of the pointer, so it does not read mBatch, which the main
    // thread changes.
    PhotoBatch* batch = mBatch;
    mThread = QThread::create([batch] { batch->run(); });
    mThread->setObjectName(QStringLiteral("kalvio-batch"));
    // Above normal, as the batch is what the user waits for.
    mThread->start(QThread::HighPriority);
}

void BatchController::addFoundRows(const QList<FoundPhoto>& photos)
{
    PathList paths;
    std::vector<qint64> sizes;
    for (const FoundPhoto& photo : photos) {
        paths.push_back(photo.path);
        sizes.push_back(photo.size);
    }
    const std::vector<quint64> ids = mRows.appendRows(paths, sizes);
    mBatchRows.insert(mBatchRows.end(), ids.begin(), ids.end());
}

void BatchController::finishPhoto(int index, const PhotoOutcome& outcome)
{
    if (index < 0 || static_cast<size_t>(index) >= mBatchRows.size()) {
        return;
    }
    // A failed photo adds no saving but still counts as processed below; a stopped one does
    // neither. Of 5 photos with 1 failed and 1 stopped, 3 add savings and 4 are counted.
    if (!outcome.failed() && outcome.status != PhotoOutcome::Status::Stopped) {
        mTotals.addSaving(outcome.before, outcome.after);
    }
    if (outcome.status != PhotoOutcome::Status::Stopped) {
        ++mBatchProcessed;
    }
    mRows.finishRow(mBatchRows[static_cast<size_t>(index)], outcome);
}

void BatchController::endBatch()
{
    // The thread's last step was to hand this over: it ends at once.
    mThread->wait();
    delete mThread;
    mThread = nullptr;
    // Idle between batches, the window should not keep the last batch's
    // freed bitmaps: the heap holds on to them for the next photo.
    connect(mBatch, &QObject::destroyed, this, [] { returnFreedMemory(); });
    // Deletion is left to the event loop, as this slot answers the batch's own signal. The pointer
    // is cleared right away, because openFiles() and busy() take null to mean that no batch runs.
    mBatch->deleteLater();
    mBatch = nullptr;
    mBatchRows.clear();
    mRows.clearRowsInProgress();

    // This batch's photos, not the table's rows (earlier batches' included).
    const CompletionTexts texts = mReporter.reportBatchEnd(mBatchProcessed);
    mBatchProcessed = 0;
    emit batchFinished(texts.statusHtml);
    if (mPrefs.playSoundOnComplete()) {
        QApplication::beep();
    }
    if (mPrefs.showOutputOnComplete()) {
        PathList outputs;
        // Goes through the whole list, so the results of earlier batches are revealed too; rows
        // without an output are skipped.
        for (int row = 0; row < mRows.rowCount(); ++row) {
            if (std::filesystem::path output = mRows.rowAt(row)->output(); !output.empty()) {
                outputs.push_back(std::move(output));
            }
        }
        mReveal.reveal(outputs);
    }
    // Must stay last: it refills mBatch, mThread and mBatchRows for the next batch, so this one
    // has to be finished with them.
    startNext();
}

} // namespace kalvio
