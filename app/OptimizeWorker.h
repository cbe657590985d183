// The batch driver: turns dropped paths into rows, waits its turn, and
// optimizes every row not processed yet, one file after the other.
//
// Threads: run() is called on a worker thread of its own (one per drop); it
// talks to the main thread only through WorkerUi.
#pragma once

#include "pipeline/FileEntry.h"
#include "pipeline/PhotoPipeline.h"
#include "pipeline/SourceRenderer.h"

#include <QStringList>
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
    std::mutex& batchLock;
    std::mutex& renderLock;
    SavingsTotals& totals;
    CompletionReporter& reporter;
    FileManagerReveal& reveal;
    WorkerUi& ui;
    // Renders a source upright (the controller's renderSource,
    // with its side effects on the views); called under renderLock.
    std::function<RenderResult(const QString& path)> render;
};

class OptimizeWorker
{
public:
    explicit OptimizeWorker(WorkerContext context) : mContext(std::move(context)) {}

    void optimizeWorker(const QStringList& paths);

private:
    FileEntryList collect(const QStringList& paths);
    void process(const FileEntryPtr& row, const QString& logFile,
                 const PhotoPipeline::CameraData& cameraData);
    void finishWritten(const FileEntryPtr& row, const QString& outputPath, double elapsed,
                       const PhotoPipeline::CameraData& cameraData, QString& record);
    void finishEngineError(const FileEntryPtr& row, const QString& message, const QString& reason,
                           QString& record);
    void finishUnreadable(const FileEntryPtr& row, const QString& logFile, const QString& reason);
    void finish();
    void notice(const QString& subtitle, const QString& text);

    WorkerContext mContext;
};

} // namespace kalvio
