#include "app/OptimizeWorker.h"

#include "app/CompletionReporter.h"
#include "app/WorkerUi.h"
#include "engine/JpegWriter.h"
#include "pipeline/FileList.h"
#include "pipeline/PhotoPipeline.h"
#include "pipeline/SavingsTotals.h"
#include "pipeline/StatusTexts.h"
#include "platform/DecodedImage.h"
#include "platform/FileManagerReveal.h"
#include "platform/Paths.h"
#include "platform/SystemLog.h"
#include "prefs/HistoryLog.h"
#include "prefs/Preferences.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace kalvio
{

namespace
{

const QString kTitle = QStringLiteral("Kalvio");

QString errorDescription(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString lastComponent(const QString& path)
{
    return QFileInfo(path).fileName();
}

} // namespace

void OptimizeWorker::optimizeWorker(const QStringList& paths)
{
    mContext.ui.setExportButtonsHidden(true);
    const QString logFile = HistoryLog::logFileName();
    const FileEntryList itemToAdd = collect(paths);

    {
        std::lock_guard batch(mContext.batchLock);
        if (mContext.prefs.logEnabled()) {
            HistoryLog::addToLog(HistoryLog::batchStartRecord(static_cast<int>(itemToAdd.size()),
                                                              mContext.fileList.size()),
                                 logFile);
        }
        mContext.ui.appendBatchRows(itemToAdd);
        // Read once, so every photo of the batch carries the same data even
        // when the preferences change while it runs.
        const PhotoPipeline::CameraData cameraData{mContext.prefs.keepCameraData(),
                                                   mContext.prefs.removeLocation()};
        for (const FileEntryPtr& row : mContext.fileList.snapshot()) {
            if (!row->isProcessed()) {
                process(row, logFile, cameraData);
            }
        }
        mContext.ui.reloadRows();
    }
    finish();
}

FileEntryList OptimizeWorker::collect(const QStringList& paths)
{
    FileEntryList items;
    for (const QString& path : paths) {
        struct stat st {
        };
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
            const QString error = errorDescription(errno);
            systemLog(QStringLiteral("getBasicMetaDataForFile, error: %1").arg(error));
            notice(QStringLiteral("getBasicMetaDataForFile"), error);
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            systemLog(QStringLiteral("ignoring directory: %1").arg(path));
            notice(QStringLiteral("Please drop Photos, ignoring directory:"), path);
            continue;
        }
        items.push_back(FileEntry::create(path, static_cast<quint64>(st.st_size)));
    }
    return items;
}

void OptimizeWorker::process(const FileEntryPtr& row, const QString& logFile,
                             const PhotoPipeline::CameraData& cameraData)
{
    const QString path = row->text(FileEntryKey::path);
    QElapsedTimer clock;
    clock.start();
    mContext.ui.showStatus(QStringLiteral("Processing: %1").arg(lastComponent(path)));
    const QString setting = mContext.prefs.outputPath();
    const std::optional<QString> outputFolder =
        setting.isNull() ? std::nullopt : std::optional(Paths::expandTilde(setting));

    std::optional<QString> result;
    QString reason;
    QString writeReason; // why the engine could not write, in the system's words
    {
        std::lock_guard render(mContext.renderLock);
        RenderResult rendered = mContext.render(path);
        reason = rendered.error;
        if (!rendered.bitmap.isNull()) {
            if (mContext.prefs.debug()) {
                systemLog(QStringLiteral("rectOutput %1 x %2\n")
                              .arg(static_cast<int>(rendered.rect.width()))
                              .arg(static_cast<int>(rendered.rect.height())));
            }
            result = PhotoPipeline::filterAndWrite(rendered.bitmap, rendered.rect, path,
                                                   outputFolder, cameraData);
            writeReason = QString::fromLocal8Bit(lastWriteError());
        }
    }
    if (!result) {
        finishUnreadable(row, logFile, reason);
        return;
    }
    if (mContext.prefs.keepFileDates() && !PhotoPipeline::isEngineError(*result)) {
        PhotoPipeline::copyFileDates(path, *result);
    }
    row->setValues({{FileEntryKey::startStopAnimation, false},
                    {FileEntryKey::indeterminateAnimation, false},
                    {FileEntryKey::showHideProgressControl, true}});
    mContext.ui.rowChanged(row);
    QString record;
    if (PhotoPipeline::isEngineError(*result)) {
        finishEngineError(row, *result, writeReason, record);
    } else {
        finishWritten(row, *result, static_cast<double>(clock.nsecsElapsed()) / 1e9, cameraData,
                      record);
    }
    mContext.ui.rowChanged(row);
    if (mContext.prefs.logEnabled()) {
        HistoryLog::addToLog(record, logFile);
    }
}

void OptimizeWorker::finishEngineError(const FileEntryPtr& row, const QString& message,
                                       const QString& reason, QString& record)
{
    const QString path = row->text(FileEntryKey::path);
    const QString failure = QStringLiteral("File: %1\n\t%2\n").arg(path, message);
    mContext.ui.showStatus(QStringLiteral("File: %1\n\t%2").arg(lastComponent(path), message));
    row->setValues({{FileEntryKey::imageStatusIcon, kErrorIcon},
                    {FileEntryKey::optimized, failure},
                    {FileEntryKey::sizeOpt, QStringLiteral("-")},
                    {FileEntryKey::savings, QStringLiteral("Error!")}});
    if (!reason.isEmpty()) {
        // The engine's text guesses ("already exists?"); this is what happened.
        const QString why = QStringLiteral("%1: %2").arg(path, reason);
        row->setValue(FileEntryKey::reason, why);
        systemLog(why);
    }
    notice(QStringLiteral("Error optimization failed"), failure);
    record = failure;
}

void OptimizeWorker::finishWritten(const FileEntryPtr& row, const QString& outputPath,
                                   double elapsed, const PhotoPipeline::CameraData& cameraData,
                                   QString& record)
{
    row->setValues({{FileEntryKey::time, QString::asprintf("%0.2f sec", elapsed)},
                    {FileEntryKey::optimized, outputPath}});
    struct stat output {
    };
    if (::stat(QFile::encodeName(outputPath).constData(), &output) != 0) {
        const QString text = QStringLiteral("get attributes: %1").arg(errorDescription(errno));
        row->setValues({{FileEntryKey::optimized, QStringLiteral("-")},
                        {FileEntryKey::sizeOpt, QStringLiteral("-")},
                        {FileEntryKey::savings, QStringLiteral("-")},
                        {FileEntryKey::imageStatusIcon, kErrorIcon}});
        notice(QStringLiteral("Error output failed"), text);
        record = text;
        return;
    }
    const auto sourceSize = static_cast<qint64>(row->value(FileEntryKey::sizeNum).toULongLong());
    const qint64 outputSize = output.st_size;
    row->setValue(FileEntryKey::imageStatusIcon, kCheckIcon);
    int p = 0;
    if (sourceSize > outputSize) {
        mContext.totals.addSaving(sourceSize, outputSize);
        p = PhotoPipeline::percentOfSource(sourceSize, outputSize);
        row->setValues(
            {{FileEntryKey::sizeOpt, StatusTexts::formatNumber(static_cast<uint64_t>(outputSize))},
             {FileEntryKey::savings, QStringLiteral("%1%").arg(100 - p)}});
    } else {
        const QString path = row->text(FileEntryKey::path);
        PhotoPipeline::Kept kept = PhotoPipeline::Kept::Source;
        const QString error = PhotoPipeline::keepSmaller(path, outputPath, cameraData, kept);
        // A copy without the location, or the JPEG kept instead of a copy
        // that would give it away, has a size of its own.
        const qint64 keptSize =
            kept == PhotoPipeline::Kept::Source ? sourceSize : QFileInfo(outputPath).size();
        row->setValues(
            {{FileEntryKey::sizeOpt, StatusTexts::formatNumber(static_cast<uint64_t>(keptSize))},
             {FileEntryKey::savings, QStringLiteral("0%")}});
        if (kept != PhotoPipeline::Kept::Jpeg) {
            systemLog(error.isEmpty()
                          ? QStringLiteral("copied file:%1").arg(path)
                          : QStringLiteral("copied file:%1, error %2").arg(path, error));
        }
    }
    record = HistoryLog::fileOptimizedRecord(outputPath, p, elapsed);
}

void OptimizeWorker::finishUnreadable(const FileEntryPtr& row, const QString& logFile,
                                      const QString& reason)
{
    const QString failure = QStringLiteral("%1: %2").arg(QStringLiteral("Unable to read image"),
                                                         row->text(FileEntryKey::path));
    // The decoder's reason follows on a line of its own, so that the failure
    // line keeps its form; a cut-short photo is named incomplete there.
    const QString why = reason.isEmpty() ? QString()
                                         : QStringLiteral("%1: %2%3")
                                               .arg(row->text(FileEntryKey::path),
                                                    kalvio::isIncompleteFileError(reason)
                                                        ? QStringLiteral("incomplete: ")
                                                        : QString(),
                                                    reason);
    row->setValues({{FileEntryKey::reason, why},
                    {FileEntryKey::sizeOpt, QStringLiteral("-")},
                    {FileEntryKey::savings, QStringLiteral("Error! 2")},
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
        HistoryLog::addToLog(failure, logFile);
        if (!why.isEmpty()) {
            HistoryLog::addToLog(why, logFile);
        }
    }
    notice(QStringLiteral("Processing error"), failure);
}

void OptimizeWorker::finish()
{
    mContext.reporter.reportBatchEnd(mContext.fileList.size());
    if (mContext.prefs.playSoundOnComplete()) {
        mContext.ui.beep();
    }
    if (mContext.prefs.showOutputOnComplete()) {
        QStringList outputs;
        for (const FileEntryPtr& row : mContext.fileList.snapshot()) {
            if (row->contains(FileEntryKey::optimized)) {
                outputs << row->text(FileEntryKey::optimized);
            }
        }
        mContext.reveal.reveal(outputs);
    }
    mContext.ui.refreshSelection();
}

void OptimizeWorker::notice(const QString& subtitle, const QString& text)
{
    mContext.reporter.postNotice(kTitle, subtitle, text);
}

} // namespace kalvio
