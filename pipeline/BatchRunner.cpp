#include "pipeline/BatchRunner.h"

#include "engine/Engine.h"
#include "pipeline/PhotoPipeline.h"
#include "pipeline/SourceRenderer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <vector>

namespace kalvio
{

namespace
{

bool isPhotoName(const QString& name)
{
    static const QStringList suffixes = {
        QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
        QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("webp"),
        QStringLiteral("bmp"),  QStringLiteral("gif"),  QStringLiteral("heic"),
        QStringLiteral("heif"), QStringLiteral("nef"),  QStringLiteral("dng"),
        QStringLiteral("cr2"),  QStringLiteral("sr2"),  QStringLiteral("pef"),
        QStringLiteral("mrw"),  QStringLiteral("raw"),  QStringLiteral("nrw"),
        QStringLiteral("erf"),  QStringLiteral("mos")};
    static const QRegularExpression earlierOutput(QStringLiteral("_optimized\\d*\\.jpg$"),
                                                  QRegularExpression::CaseInsensitiveOption);
    if (name.startsWith(QLatin1Char('.')) || earlierOutput.match(name).hasMatch()) {
        return false;
    }
    return suffixes.contains(QFileInfo(name).suffix().toLower());
}

// A rendered photo on its way through the pipeline.
struct InFlight {
    QString source;
    qint64 before = 0;
    QElapsedTimer clock;
    RenderResult rendered; // its bitmap holds `filtered` until the JPEG is written
    cv::Mat filtered;
};

InFlight renderPhoto(const QString& source)
{
    InFlight item;
    item.clock.start();
    item.source = source;
    item.before = QFileInfo(source).size();
    item.rendered = SourceRenderer::render(source, false);
    return item;
}

FileOutcome writePhoto(InFlight item, const std::optional<QString>& folder, bool keepDates,
                       const PhotoPipeline::CameraData& cameraData)
{
    FileOutcome outcome;
    outcome.source = item.source;
    outcome.before = item.before;
    if (item.filtered.empty()) {
        outcome.error = QStringLiteral("Unable to read image: %1").arg(item.rendered.error);
        outcome.seconds = static_cast<double>(item.clock.nsecsElapsed()) / 1e9;
        return outcome;
    }
    const QString result =
        PhotoPipeline::writeFiltered(item.filtered, item.source, folder, cameraData);
    const QString reason = QString::fromLocal8Bit(lastWriteError());
    item.filtered.release();
    if (PhotoPipeline::isEngineError(result)) {
        outcome.error = reason.isEmpty() ? result : QStringLiteral("%1 (%2)").arg(result, reason);
    } else {
        outcome.output = result;
        if (keepDates) {
            PhotoPipeline::copyFileDates(item.source, result);
        }
        outcome.after = QFileInfo(result).size();
        outcome.status = FileOutcome::Status::Optimized;
        if (outcome.after >= outcome.before) {
            PhotoPipeline::Kept kept = PhotoPipeline::Kept::Source;
            const QString error = PhotoPipeline::keepSmaller(item.source, result, cameraData, kept);
            outcome.status = !error.isEmpty()                    ? FileOutcome::Status::Failed
                             : kept == PhotoPipeline::Kept::Jpeg ? FileOutcome::Status::Optimized
                                                                 : FileOutcome::Status::Kept;
            outcome.error = error.isEmpty() ? QString() : QStringLiteral("copy failed: ") + error;
            outcome.after = QFileInfo(result).size();
        }
    }
    outcome.seconds = static_cast<double>(item.clock.nsecsElapsed()) / 1e9;
    return outcome;
}

void addUp(BatchSummary& summary, const FileOutcome& outcome)
{
    ++summary.files;
    summary.failures += outcome.failed() ? 1 : 0;
    summary.before += outcome.before;
    summary.after += outcome.failed() ? outcome.before : outcome.after;
}

} // namespace

QString FileOutcome::statusText(Status status)
{
    switch (status) {
    case Status::Optimized:
        return QStringLiteral("optimized");
    case Status::Kept:
        return QStringLiteral("kept");
    case Status::Planned:
        return QStringLiteral("planned");
    case Status::Failed:
        break;
    }
    return QStringLiteral("failed");
}

QStringList collectPhotos(const QStringList& inputs, QList<RefusedInput>& refused)
{
    namespace fs = std::filesystem;
    QStringList photos;
    for (const QString& input : inputs) {
        const QFileInfo info(input);
        if (!info.exists()) {
            refused.push_back({input, QStringLiteral("No such file or directory")});
        } else if (!info.isDir()) {
            photos << input;
        } else {
            // Walked as bytes: a name that is not UTF-8 would otherwise turn
            // into text that names no file, and the photo would vanish from
            // the batch without a word.
            QStringList found;
            std::error_code ec;
            const auto options = fs::directory_options::skip_permission_denied;
            for (fs::recursive_directory_iterator
                     it(QFile::encodeName(input).toStdString(), options, ec),
                 end;
                 !ec && it != end; it.increment(ec)) {
                const std::string name = it->path().filename().string();
                if (name.starts_with('.')) {
                    it.disable_recursion_pending();
                    continue;
                }
                std::error_code typeError;
                if (!it->is_regular_file(typeError)) {
                    continue;
                }
                const QString text = QFile::decodeName(QByteArray::fromStdString(name));
                if (!isPhotoName(text)) {
                    continue;
                }
                const QByteArray bytes = QByteArray::fromStdString(it->path().string());
                const QString path = QFile::decodeName(bytes);
                if (QFile::encodeName(path) != bytes) {
                    refused.push_back({path, QStringLiteral("the file name is not valid UTF-8, "
                                                            "so it cannot be opened by name; "
                                                            "rename the file")});
                } else {
                    found << path;
                }
            }
            std::sort(found.begin(), found.end());
            photos << found;
        }
    }
    return photos;
}

BatchSummary BatchRunner::run(const QStringList& photos, const Observer& observer)
{
    QElapsedTimer clock;
    clock.start();
    BatchSummary summary;
    const int total = static_cast<int>(photos.size());
    // Up to three photos decode at once and are filtered in the order they
    // are ready: one slow decode (a HEIC, a CMYK profile) then does not leave
    // the filter and the encoder without work.
    constexpr int kRenderAhead = 3;
    std::vector<std::future<InFlight>> rendering;
    int next = 0;
    auto renderMore = [&] {
        while (next < total && static_cast<int>(rendering.size()) < kRenderAhead) {
            rendering.push_back(std::async(std::launch::async, renderPhoto, photos[next++]));
        }
    };
    auto takeReady = [&rendering] {
        for (;;) {
            for (auto it = rendering.begin(); it != rendering.end(); ++it) {
                if (it->wait_for(std::chrono::milliseconds(2)) == std::future_status::ready) {
                    InFlight item = it->get();
                    rendering.erase(it);
                    return item;
                }
            }
        }
    };
    std::future<FileOutcome> writing;
    auto collectWrite = [&] {
        if (writing.valid()) {
            const FileOutcome outcome = writing.get();
            addUp(summary, outcome);
            observer(outcome, summary.files, total);
        }
    };
    renderMore();
    for (int i = 0; i < total; ++i) {
        InFlight item = takeReady();
        renderMore();
        if (!item.rendered.bitmap.isNull()) {
            item.filtered = PhotoPipeline::filterBitmap(item.rendered.bitmap, item.rendered.rect);
        }
        // One encoder at a time, so two outputs never race for one free name.
        collectWrite();
        writing = std::async(std::launch::async, writePhoto, std::move(item), mOutputFolder,
                             mKeepDates, mCameraData);
    }
    collectWrite();
    summary.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    return summary;
}

BatchSummary BatchRunner::plan(const QStringList& photos, const Observer& observer)
{
    BatchSummary summary;
    const int total = static_cast<int>(photos.size());
    const QByteArray folder = mOutputFolder ? mOutputFolder->toUtf8() : QByteArray();
    for (const QString& photo : photos) {
        FileOutcome outcome;
        outcome.source = photo;
        outcome.before = QFileInfo(photo).size();
        outcome.status = FileOutcome::Status::Planned;
        if (!mOutputFolder || (!folder.isEmpty() && !QFileInfo(*mOutputFolder).isDir() &&
                               QFileInfo::exists(*mOutputFolder))) {
            outcome.status = FileOutcome::Status::Failed;
            outcome.error = QStringLiteral("Error: Bad Export Path!");
        } else {
            std::string path;
            makeOptimizedPath(photo.toUtf8().constData(), 0, folder.constData(), path);
            outcome.output = QString::fromStdString(path);
        }
        addUp(summary, outcome);
        observer(outcome, summary.files, total);
    }
    return summary;
}

} // namespace kalvio
