// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OptimizeWorker.h"

#include "app/CompletionReporter.h"
#include "app/WorkerUi.h"
#include "pipeline/BatchRunner.h"
#include "pipeline/FileList.h"
#include "pipeline/OutputFolder.h"
#include "pipeline/SavingsTotals.h"
#include "pipeline/StatusTexts.h"
#include "platform/FileManagerReveal.h"
#include "platform/FixedTexts.h"
#include "platform/Paths.h"
#include "platform/SystemLog.h"
#include "prefs/HistoryLog.h"
#include "prefs/Preferences.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace kalvio
{

namespace
{

// Copies the message into a QString at once, because the C library may reuse strerror's buffer on
// a later call.
QString errorDescription(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Gives the name after the last slash: "/photos/a.jpg" becomes "a.jpg", while a path that ends in
// a slash gives an empty string.
QString lastComponent(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The default locale supplies the decimal sign, so 1.234 seconds reads "1.23 sec" with a point and
// "1,23 sec" with a comma.
QString timeText(double seconds)
{
    return QCoreApplication::translate("kalvio::OptimizeWorker", "%1 sec")
        .arg(QLocale().toString(seconds, 'f', 2));
}

// The time of a photo that has no output: none to show.
const QString kNoTime = QStringLiteral("\u2013");

// Why a photo has no output, in words for the compare view and status line.
QString notWrittenWords(const QString& engineText, const QString& reason)
{
    // Checked before the reason, so an unusable output folder gets advice the user can act on even
    // when the system gave a reason too.
    if (engineText == FixedTexts::kBadExportPath) {
        return QCoreApplication::translate(
            "kalvio::OptimizeWorker",
            "The output folder is missing or is not a folder; choose one in the preferences.");
    }
    // The engine's own text is shown only when no reason is known; an OutputUnreadable outcome
    // passes no engine text and relies on its reason here.
    if (!reason.isEmpty()) {
        return QCoreApplication::translate("kalvio::OptimizeWorker",
                                           "The optimized photo could not be written: %1")
            .arg(reason);
    }
    return engineText;
}

} // namespace

// Collects the photos without the lock, holds the lock from the start record to the last row
// refresh, and reports the end after letting it go. Rows left over from earlier batches are
// processed along with the new ones, so even a drop that yields no photo can start work.
void OptimizeWorker::run(const QStringList& paths)
{
    // Asked for before the walk and the wait for the lock, so it does not depend on when this
    // batch gets its turn.
    mContext.ui.setExportButtonsHidden(true);
    // Taken once and handed down, so the records of one batch go to one file.
    const QString logFile = HistoryLog::logFileName();
    // Done before locking: walking a large folder must not hold up a batch that is ready to run.
    // Notices about refused inputs can therefore appear while an earlier batch is still working.
    const FileEntryList itemToAdd = collect(paths);

    {
        // Without this lock two workers could both find the same rows unprocessed and write each
        // photo twice. It also guards the clearing of the shared stop flag below.
        std::lock_guard batch(mContext.batchLock);
        if (mContext.prefs.logEnabled()) {
            // Must come before the new rows are appended, so that the second number is the length
            // of the list before this drop: 3 photos dropped on 5 rows are logged as 3 and 5.
            HistoryLog::addToLog(HistoryLog::batchStartRecord(static_cast<int>(itemToAdd.size()),
                                                              mContext.fileList.size()),
                                 logFile);
        }
        // The snapshot below has to contain these rows, so they must be in the list by the time
        // this call returns; otherwise the new photos would wait for a later batch.
        mContext.ui.appendBatchRows(itemToAdd);
        // Read once, so every photo of the batch is written alike even when
        // the preferences change while it runs.
        OptimizeSettings settings;
        settings.outputFolder = mContext.prefs.outputFolder();
        // A new output folder is made (with its parents) for the batch; when
        // it cannot be, the rows fail as before and the status line says why.
        if (const engine::Status ready = prepareOutputFolder(settings.outputFolder); !ready) {
            // The folder is dereferenced here, which relies on preparation failing only when a
            // folder is set; an unset one must count as ready. The batch goes on after the
            // message, so each photo still gets its own outcome.
            mContext.ui.showStatus(
                QCoreApplication::translate("kalvio::OptimizeWorker",
                                            "The output folder %1 cannot be made: %2")
                    .arg(*settings.outputFolder, QString::fromStdString(ready.error().reason)));
        }
        settings.keepDates = mContext.prefs.keepFileDates();
        settings.cameraData = {mContext.prefs.keepCameraData(), mContext.prefs.removeLocation()};
        // With the preference off, targetLook keeps the default from OptimizeSettings.
        if (mContext.prefs.sameLook()) {
            settings.targetLook = mContext.prefs.targetLook();
        }
        const bool debug = mContext.prefs.debug();

        // The two lists run in parallel: the runner reports a photo by its index in `photos`, and
        // the same index finds its row in `rows`. With A processed and B and C not, index 1 means
        // C. Anything that filters or sorts one list must do the same to the other.
        FileEntryList rows;
        QStringList photos;
        for (const FileEntryPtr& row : mContext.fileList.snapshot()) {
            if (!row->isProcessed()) {
                rows.push_back(row);
                photos << row->text(FileEntryKey::path);
            }
        }
        BatchRunner runner(settings, debug);
        runner.setMakePreviews(true);
        if (mContext.stop != nullptr) {
            // Cleared before the runner sees the flag, since a stop left from the previous batch
            // would end this one at once. Under the batch lock this cannot wipe a stop meant for
            // another running batch.
            mContext.stop->store(false);
            runner.setStopFlag(mContext.stop);
        }
        QElapsedTimer clock;
        clock.start();
        // The last argument is the estimated number of seconds left; -1 says there is no estimate
        // yet.
        mContext.ui.showProgress(0, static_cast<int>(photos.size()), -1);
        BatchRunner::Hooks hooks;
        // The hooks hold locals of this block by reference, so they must not be called once the
        // block has ended.
        hooks.started = [this, debug](int, const RenderedPhoto& photo) {
            mContext.ui.showStatus(FixedTexts::kProcessingStatus.arg(lastComponent(photo.source)));
            // A photo without a bitmap has no size worth logging. The casts drop the fraction, so
            // a width of 99.7 is logged as 99.
            if (debug && !photo.render.bitmap.isNull()) {
                systemLog(QStringLiteral("rectOutput %1 x %2\n")
                              .arg(static_cast<int>(photo.render.rect.width()))
                              .arg(static_cast<int>(photo.render.rect.height())));
            }
            // Calling an empty std::function would throw, so a context may leave this one unset.
            if (mContext.showProcessing) {
                mContext.showProcessing(photo);
            }
        };
        hooks.finished = [this, &rows, &logFile, &clock](int index, const PhotoOutcome& outcome,
                                                         int done, int total) {
            // Leaves early: a stopped photo adds nothing to the history, the totals or the
            // progress.
            if (outcome.status == PhotoOutcome::Status::Stopped) {
                showStopped(rows[static_cast<size_t>(index)]);
                return;
            }
            showOutcome(rows[static_cast<size_t>(index)], outcome, logFile);
            const double elapsed = static_cast<double>(clock.elapsed()) / 1000.0;
            // Average time per finished photo times the photos left: 3 of 12 done after 6 seconds
            // gives 6 / 3 * 9 = 18 seconds. The test on `done` prevents a division by zero.
            mContext.ui.showProgress(done, total, done > 0 ? elapsed / done * (total - done) : -1);
        };
        runner.run(photos, hooks);
        // Zero of zero clears the progress that the last finished photo left behind.
        mContext.ui.showProgress(0, 0, -1);
        mContext.ui.reloadRows();
    }
    // Outside the lock, so a waiting batch can start while this one beeps or opens the file
    // manager. The list that finish() reads may by then hold that batch's rows.
    finish();
}

// Only builds the entries; run() adds them to the list once it has the lock. Refused inputs and
// photos that vanish never become rows.
FileEntryList OptimizeWorker::collect(const QStringList& paths)
{
    // The tool's collector: a folder is walked as kalvio-optimize walks it
    // (the same skips, the same order), so both front ends take the same
    // photos from the same inputs.
    QList<QByteArray> inputs;
    for (const QString& path : paths) {
        // The collector takes names as the bytes the file system uses, not as Unicode text.
        inputs << QFile::encodeName(path);
    }
    QList<RefusedInput> refused;
    QStringList skipped;
    const QStringList photos = collectPhotos(inputs, refused, &skipped);
    // Not an error from the user's side, so these go to the system log without a notice.
    for (const QString& output : skipped) {
        systemLog(QStringLiteral("skipped, an earlier output of Kalvio: %1").arg(output));
    }
    // One refused input does not end the drop: it is logged and announced, and the remaining
    // photos are still taken.
    for (const RefusedInput& input : refused) {
        const QString error = QStringLiteral("%1: %2").arg(input.path, input.reason);
        systemLog(QStringLiteral("getBasicMetaDataForFile, error: %1").arg(error));
        notice(FixedTexts::kNoticeCannotStat, error);
    }
    FileEntryList items;
    for (const QString& photo : photos) {
        struct stat st {
        };
        // The size read here is what the row knows before the photo is processed. stat follows
        // symbolic links, so a link counts with the size of its target. The encoded name is a
        // temporary that lives until the call is over.
        if (::stat(QFile::encodeName(photo).constData(), &st) != 0) {
            // Gone between the walk and now: said as the walk says it.
            const QString error = QStringLiteral("%1: %2").arg(photo, errorDescription(errno));
            systemLog(QStringLiteral("getBasicMetaDataForFile, error: %1").arg(error));
            notice(FixedTexts::kNoticeCannotStat, error);
            continue;
        }
        items.push_back(FileEntry::create(photo, static_cast<quint64>(st.st_size)));
    }
    return items;
}

// Stops the row's progress animation, lets one branch fill in the result, then redraws the row and
// writes the history record that the branch produced.
void OptimizeWorker::showOutcome(const FileEntryPtr& row, const PhotoOutcome& outcome,
                                 const QString& logFile)
{
    // Handled apart because it sets the progress entries itself and may write two history records
    // where the other outcomes write one.
    if (outcome.failure == PhotoOutcome::Failure::Unreadable) {
        showUnreadable(row, outcome, logFile);
        return;
    }
    row->setValues({{FileEntryKey::startStopAnimation, false},
                    {FileEntryKey::indeterminateAnimation, false},
                    {FileEntryKey::showHideProgressControl, true}});
    mContext.ui.rowChanged(row);
    // Passed by reference to the branch that handles the outcome, so that the preference check and
    // the write stay in one place at the end.
    QString record;
    const QString path = row->text(FileEntryKey::path);
    switch (outcome.failure) {
    case PhotoOutcome::Failure::NotWritten:
        showNotWritten(row, outcome.engineText, outcome.reason, record);
        break;
    // The row gets translated words, while the notice and the history share the fixed "get
    // attributes" text. There is no size to show, hence the dashes.
    case PhotoOutcome::Failure::OutputUnreadable: {
        const QString text = QStringLiteral("get attributes: %1").arg(outcome.reason);
        row->setValues({{FileEntryKey::time, kNoTime},
                        {FileEntryKey::failure, notWrittenWords(QString(), outcome.reason)},
                        {FileEntryKey::optimized, QStringLiteral("-")},
                        {FileEntryKey::sizeOpt, QStringLiteral("-")},
                        {FileEntryKey::savings, QStringLiteral("-")},
                        {FileEntryKey::imageStatusIcon, kErrorIcon}});
        notice(FixedTexts::kNoticeOutputFailed, text);
        record = text;
        break;
    }
    case PhotoOutcome::Failure::CopyFailed:
        // The JPEG was not smaller and the source could not take its place:
        // no output, and a failure, not a tick.
        systemLog(QStringLiteral("copied file:%1, error %2").arg(path, outcome.reason));
        // The reason travels inside the message and the separate argument stays empty, so it is
        // not logged a second time.
        showNotWritten(row, QStringLiteral("copy failed: ") + outcome.reason, QString(), record);
        // Must follow showNotWritten(), which has just stored the plain "copy failed" message
        // under the same key.
        row->setValue(FileEntryKey::failure,
                      QCoreApplication::translate("kalvio::OptimizeWorker",
                                                  "The JPEG was not smaller and the source could "
                                                  "not be copied in its place: %1")
                          .arg(outcome.reason));
        break;
    // Unreadable returned at the top and is listed only to complete the switch.
    case PhotoOutcome::Failure::None:
    case PhotoOutcome::Failure::Unreadable:
        showWritten(row, outcome, record);
        break;
    }
    mContext.ui.rowChanged(row);
    // Read for each photo, unlike the settings above, so switching the log on or off takes effect
    // in the middle of a batch.
    if (mContext.prefs.logEnabled()) {
        HistoryLog::addToLog(record, logFile);
    }
}

// Shared by failed writes and failed copies. `message` goes to the row, status line, notice and
// history; `reason` is the system's explanation and may be empty.
void OptimizeWorker::showNotWritten(const FileEntryPtr& row, const QString& message,
                                    const QString& reason, QString& record)
{
    const QString path = row->text(FileEntryKey::path);
    // The row and the notice get the full path and a closing line break; the status line gets the
    // bare file name and no break.
    const QString failure = QStringLiteral("File: %1\n\t%2\n").arg(path, message);
    mContext.ui.showStatus(QStringLiteral("File: %1\n\t%2").arg(lastComponent(path), message));
    row->setValues({{FileEntryKey::imageStatusIcon, kErrorIcon},
                    {FileEntryKey::time, kNoTime},
                    {FileEntryKey::failure, notWrittenWords(message, reason)},
                    {FileEntryKey::optimized, failure},
                    {FileEntryKey::sizeOpt, QStringLiteral("-")},
                    {FileEntryKey::savings, FixedTexts::kRowError}});
    // With no reason the row's reason entry stays unset and nothing is logged here.
    if (!reason.isEmpty()) {
        // The engine's text guesses ("already exists?"); this is what happened.
        const QString why = QStringLiteral("%1: %2").arg(path, reason);
        row->setValue(FileEntryKey::reason, why);
        systemLog(why);
    }
    notice(FixedTexts::kNoticeOptimizationFailed, failure);
    record = HistoryLog::engineErrorRecord(path, message);
}

void OptimizeWorker::showWritten(const FileEntryPtr& row, const PhotoOutcome& outcome,
                                 QString& record)
{
    // Sets the tick first; a warning further down may replace it. The cast needs a size that is
    // not negative, which holds for a photo that has an output.
    row->setValues(
        {{FileEntryKey::time, timeText(outcome.seconds)},
         {FileEntryKey::optimized, outcome.output},
         {FileEntryKey::imageStatusIcon, kCheckIcon},
         {FileEntryKey::sizeOpt, StatusTexts::formatNumber(static_cast<uint64_t>(outcome.after))},
         {FileEntryKey::savings, QStringLiteral("%1%").arg(outcome.savingPercent)}});
    // Present only when the look was measured. An estimated 0.834 reads "looks: ≈0.83" where the
    // decimal sign is a point.
    if (outcome.look) {
        // Lower is closer; "≈" when only tiles of a large photo were measured.
        const QString number = QLocale().toString(*outcome.look, 'f', 2);
        row->setValue(FileEntryKey::look,
                      QCoreApplication::translate("kalvio::OptimizeWorker", "looks: %1")
                          .arg(outcome.lookEstimated ? QStringLiteral("≈") + number : number));
    }
    // Has to come after the tick was set, so that the warning icon wins.
    if (!outcome.warning.isEmpty()) {
        // Written, but from a damaged source: the row says so.
        row->setValues(
            {{FileEntryKey::imageStatusIcon, kWarningIcon},
             {FileEntryKey::warning, QCoreApplication::translate("kalvio::OptimizeWorker",
                                                                 "Written from a damaged photo: %1")
                                         .arg(outcome.warning)}});
        systemLog(QStringLiteral("%1: %2").arg(outcome.source, outcome.warning));
    }
    // Failed and stopped photos do not come this way, so they leave the totals alone.
    mContext.totals.addSaving(outcome.before, outcome.after);
    if (outcome.status == PhotoOutcome::Status::Kept) {
        systemLog(QStringLiteral("copied file:%1").arg(outcome.source));
    }
    // The history takes the size relative to the source, the row the percentage saved, so the two
    // figures for one photo need not match.
    record =
        HistoryLog::fileOptimizedRecord(outcome.output, outcome.percentOfSource(), outcome.seconds);
}

// Prepares three texts: `failure`, the fixed line for the row, log and notice; `why`, the
// untranslated reason for the log; and `words`, the translated sentence for the user. Without a
// reason `why` is empty and the sentence ends early.
void OptimizeWorker::showUnreadable(const FileEntryPtr& row, const PhotoOutcome& outcome,
                                    const QString& logFile)
{
    const QString reason = outcome.reason;
    const QString failure =
        QStringLiteral("%1: %2").arg(FixedTexts::kUnableToRead, row->text(FileEntryKey::path));
    // The decoder's reason follows on a line of its own, so that the failure
    // line keeps its form; a cut-short photo is named incomplete there.
    const QString why =
        reason.isEmpty()
            ? QString()
            : QStringLiteral("%1: %2%3")
                  .arg(row->text(FileEntryKey::path),
                       outcome.incomplete ? QStringLiteral("incomplete: ") : QString(), reason);
    // For a cut-short photo one translated phrase is set inside another: "Kalvio cannot read this
    // photo: it is incomplete (…)".
    const QString words =
        reason.isEmpty()
            ? QCoreApplication::translate("kalvio::OptimizeWorker",
                                          "Kalvio cannot read this photo.")
            : QCoreApplication::translate("kalvio::OptimizeWorker",
                                          "Kalvio cannot read this photo: %1")
                  .arg(outcome.incomplete ? QCoreApplication::translate("kalvio::OptimizeWorker",
                                                                        "it is incomplete (%1)")
                                                .arg(reason)
                                          : reason);
    // Includes the progress entries, because showOutcome() leaves before setting them for this
    // outcome.
    row->setValues({{FileEntryKey::reason, why},
                    {FileEntryKey::failure, words},
                    {FileEntryKey::time, kNoTime},
                    {FileEntryKey::sizeOpt, QStringLiteral("-")},
                    {FileEntryKey::savings, FixedTexts::kRowUnreadable},
                    {FileEntryKey::startStopAnimation, false},
                    {FileEntryKey::indeterminateAnimation, false},
                    {FileEntryKey::showHideProgressControl, true},
                    {FileEntryKey::imageStatusIcon, kErrorIcon},
                    {FileEntryKey::optimized, failure}});
    mContext.ui.rowChanged(row);
    systemLog(failure);
    if (!why.isEmpty()) {
        systemLog(why);
    }
    if (mContext.prefs.logEnabled()) {
        const QString path = row->text(FileEntryKey::path);
        HistoryLog::addToLog(HistoryLog::imageUnreadableRecord(path), logFile);
        // Built anew instead of reusing `why`, since the history takes the path in its printable
        // form.
        if (!why.isEmpty()) {
            HistoryLog::addToLog(
                QStringLiteral("%1: %2%3")
                    .arg(HistoryLog::printable(path),
                         outcome.incomplete ? QStringLiteral("incomplete: ") : QString(), reason),
                logFile);
        }
    }
    notice(FixedTexts::kNoticeProcessingError, failure);
}

// Sets no output, failure or icon, and writes no history record.
void OptimizeWorker::showStopped(const FileEntryPtr& row)
{
    // Not processed: a later batch takes the row up again.
    row->setValues({{FileEntryKey::startStopAnimation, false},
                    {FileEntryKey::indeterminateAnimation, false},
                    {FileEntryKey::showHideProgressControl, true},
                    {FileEntryKey::time, kNoTime},
                    {FileEntryKey::savings,
                     QCoreApplication::translate("kalvio::OptimizeWorker", "Stopped")}});
    mContext.ui.rowChanged(row);
}

void OptimizeWorker::finish()
{
    // Counts the rows of the whole list, not just those of this batch.
    mContext.reporter.reportBatchEnd(mContext.fileList.size());
    if (mContext.prefs.playSoundOnComplete()) {
        mContext.ui.beep();
    }
    if (mContext.prefs.showOutputOnComplete()) {
        QStringList outputs;
        // Goes through the whole list, so outputs of earlier batches are revealed again. Rows that
        // are still waiting or were stopped have no entry and are passed over.
        for (const FileEntryPtr& row : mContext.fileList.snapshot()) {
            if (row->contains(FileEntryKey::optimized)) {
                outputs << row->text(FileEntryKey::optimized);
            }
        }
        mContext.reveal.reveal(outputs);
    }
    mContext.ui.refreshSelection();
}

namespace
{

// The notices' subtitles, for the translation tools; the texts themselves
// are the system's fixed ones (FixedTexts), shown translated.
[[maybe_unused]] const char* const kNoticeSubtitles[] = {
    QT_TRANSLATE_NOOP("kalvio::Notices", "Processing error"),
    QT_TRANSLATE_NOOP("kalvio::Notices", "Error optimization failed"),
    QT_TRANSLATE_NOOP("kalvio::Notices", "Error output failed"),
};

} // namespace

// Looks the fixed subtitle up in the translations at run time; one without a translation comes
// back unchanged. The text is passed on as it is. The UTF-8 bytes are a temporary that lasts until
// the call returns.
void OptimizeWorker::notice(const QString& subtitle, const QString& text)
{
    mContext.reporter.postNotice(
        FixedTexts::kNoticeTitle,
        QCoreApplication::translate("kalvio::Notices", subtitle.toUtf8().constData()), text);
}

} // namespace kalvio
