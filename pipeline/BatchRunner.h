// The command-line tool's batch: the same per-file pipeline as the window's
// worker (render upright, filter, write, keep the source when not smaller),
// with the decoding of the next photo overlapped with the filtering of the
// current one and the encoding of the one before. The filter itself runs one
// photo at a time.
//
// Threads: run() is called on one thread and calls its observer on that thread.
#pragma once

#include "pipeline/PhotoPipeline.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kalvio
{

struct FileOutcome {
    enum class Status { Optimized, Kept, Failed, Planned };
    QString source;
    QString output;
    qint64 before = 0;
    qint64 after = 0;
    double seconds = 0;
    Status status = Status::Failed;
    QString error;

    qint64 saving() const { return status == Status::Optimized ? before - after : 0; }
    bool failed() const { return status == Status::Failed; }
    static QString statusText(Status status);
};

struct BatchSummary {
    int files = 0;
    int failures = 0;
    qint64 before = 0;
    qint64 after = 0;
    double seconds = 0;
};

// An input that cannot be optimized under its name, and why.
struct RefusedInput {
    QString path;
    QString reason;
};

// The photos named by `inputs`: files as given, folders walked recursively
// for image files (hidden files and earlier "_optimized" outputs skipped),
// in a stable order. Inputs that do not exist, and files whose names cannot
// be opened again from text (bytes that are not UTF-8), come back in `refused`.
QStringList collectPhotos(const QStringList& inputs, QList<RefusedInput>& refused);

class BatchRunner
{
public:
    using Observer = std::function<void(const FileOutcome& outcome, int done, int total)>;

    // `outputFolder` null: no folder (every file fails with the engine's error);
    // empty: next to each source.
    BatchRunner(std::optional<QString> outputFolder, bool keepDates,
                PhotoPipeline::CameraData cameraData = {})
        : mOutputFolder(std::move(outputFolder)), mKeepDates(keepDates), mCameraData(cameraData)
    {
    }

    BatchSummary run(const QStringList& photos, const Observer& observer);
    // What run() would write, writing nothing.
    BatchSummary plan(const QStringList& photos, const Observer& observer);

private:
    std::optional<QString> mOutputFolder;
    bool mKeepDates;
    PhotoPipeline::CameraData mCameraData;
};

} // namespace kalvio
