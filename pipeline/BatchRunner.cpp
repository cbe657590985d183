// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/BatchRunner.h"

#include "engine/JpegWriter.h"
#include "imageio/DecodedImage.h"
#include "imageio/ImageSource.h"
#include "imageio/SourceFile.h"
#include "platform/FixedTexts.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <future>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace kalvio
{
namespace
{

// A photo on its way through the pipeline.
struct InFlight {
    std::filesystem::path source;
    qint64 before = 0;
    // The photo's own time: its render, then its turn, without the wait
    // between them in the queue.
    QElapsedTimer clock;
    qint64 renderNanos = 0;
    RenderResult rendered; // its bitmap holds `filtered` until the JPEG is written
    QImage preview;
    cv::Mat filtered;
    // The JPEG encoded for a look or a byte limit, instead of `filtered`.
    std::optional<engine::LookEncoding> encoded;
    // A lossless batch's rewrite of a JPEG source.
    std::optional<engine::LosslessJpeg> lossless;
    // A lossless batch's source that is no JPEG, or a JPEG that cannot be
    // rewritten exactly (`keptBecause` says why): kept as it is.
    bool keepAsIs = false;
    QString keptBecause;
    // The upright source's pixels, and whether the output has fewer.
    QSize sourcePixels;
    bool resized = false;
    bool shrunkToFit = false;
    // Why a photo that rendered could not be prepared (memory, no fit).
    QString prepareError;
    PhotoOutcome::Failure prepareFailure = PhotoOutcome::Failure::OverLimit;
};

InFlight renderPhoto(const std::filesystem::path& source, bool debug, bool makePreview)
{
    InFlight item;
    item.clock.start();
    item.source = source;
    item.rendered = SourceRenderer::render(source, debug);
    if (item.rendered.metadata.value(QStringLiteral("HasAlpha")).toBool()) {
        SourceRenderer::flattenOntoWhite(item.rendered.bitmap);
    }
    // The bytes measured are the bytes decoded: the size of the file as opened.
    item.before = item.rendered.file ? item.rendered.file->size() : 0;
    if (makePreview && !item.rendered.bitmap.isNull()) {
        item.preview = SourceRenderer::previewOf(item.rendered.bitmap);
    }
    item.renderNanos = item.clock.nsecsElapsed();
    return item;
}

// The bytes left for pixels under a byte limit, once the camera data has
// its place.
qint64 pixelBudget(const InFlight& item, const OptimizeSettings& settings)
{
    const engine::JpegMetadata metadata = PhotoPipeline::cameraMetadata(
        item.rendered.file->readPath(), settings.cameraData, item.rendered.rect.size().toSize());
    return settings.maxBytes - qint64(engine::jpegMetadataSegments(metadata).size());
}

// The closest look that fits the byte limit; a picture that does not fit
// even at the coarsest look is made smaller until it does.
void fitByteLimit(InFlight& item, const OptimizeSettings& settings)
{
    constexpr int kMaxShrinks = 6;
    for (int shrink = 0; shrink <= kMaxShrinks; ++shrink) {
        const qint64 budget = pixelBudget(item, settings);
        if (budget <= 0) {
            break;
        }
        qint64 coarsest = 0;
        item.encoded = PhotoPipeline::encodeForSize(item.rendered.bitmap, item.rendered.rect,
                                                    budget, &coarsest);
        if (!item.encoded && coarsest <= 0) {
            // Not encoded at all: the writer says so, as for the filter.
            item.encoded = engine::LookEncoding{};
        }
        if (item.encoded) {
            break;
        }
        // Bytes go about with the pixels: aim a tenth under what would just fit.
        const QSize now = item.rendered.rect.size().toSize();
        const double scale = std::sqrt(double(budget) / double(coarsest)) * 0.9;
        const QSize smaller(std::max(1, int(now.width() * scale)),
                            std::max(1, int(now.height() * scale)));
        if (smaller == now || smaller.width() < 16 || smaller.height() < 16 ||
            !PhotoPipeline::resizeBitmap(item.rendered.bitmap, item.rendered.rect, smaller)) {
            break;
        }
        item.resized = true;
        item.shrunkToFit = true;
    }
    if (!item.encoded) {
        item.prepareError =
            QStringLiteral("it cannot be made as small as %1 bytes, even at the coarsest look")
                .arg(settings.maxBytes);
    }
}

void prepareLossless(InFlight& item)
{
    const SourceFile& file = *item.rendered.file;
    if (!PhotoPipeline::isJpegSource(file)) {
        item.keepAsIs = true;
        return;
    }
    engine::Result<engine::LosslessJpeg> rewrite = PhotoPipeline::rewriteLosslessly(
        file, SourceRenderer::orientation(&item.rendered.metadata));
    if (!rewrite) {
        // What libjpeg reads only with a warning (damaged data, stray bytes)
        // has no exact rewrite; the source itself changes no pixel.
        item.keepAsIs = true;
        item.keptBecause = QString::fromStdString(rewrite.error().reason);
        return;
    }
    item.lossless = std::move(rewrite).value();
}

void preparePhoto(InFlight& item, const OptimizeSettings& settings)
{
    if (item.rendered.bitmap.isNull()) {
        return;
    }
    item.sourcePixels = item.rendered.rect.size().toSize();
    if (settings.lossless) {
        item.rendered.bitmap = QImage();
        prepareLossless(item);
        return;
    }
    const QSize fitted =
        PhotoPipeline::fittedSize(item.sourcePixels, settings.maxEdge, settings.maxMegapixels);
    if (fitted != item.sourcePixels) {
        if (!PhotoPipeline::resizeBitmap(item.rendered.bitmap, item.rendered.rect, fitted)) {
            item.prepareError = QStringLiteral("not enough memory to make it smaller");
            item.prepareFailure = PhotoOutcome::Failure::Unreadable;
            item.rendered.bitmap = QImage();
            return;
        }
        item.resized = true;
    }
    if (settings.maxBytes > 0) {
        fitByteLimit(item, settings);
        item.rendered.bitmap = QImage();
        return;
    }
    if (settings.targetLook) {
        // A photo that cannot be encoded keeps no bytes, which the writer
        // reports as the filter's failed encodings are reported.
        item.encoded = PhotoPipeline::encodeForLook(item.rendered.bitmap, item.rendered.rect,
                                                    *settings.targetLook)
                           .value_or(engine::LookEncoding{});
        item.rendered.bitmap = QImage();
        return;
    }
    item.filtered = PhotoPipeline::filterBitmap(item.rendered.bitmap, item.rendered.rect);
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The written output (the JPEG, or the copy that kept the source) is measured.
void measureOutput(PhotoOutcome& outcome, const std::filesystem::path& output,
                   PhotoOutcome::Status status)
{
    struct stat st {
    };
    if (::stat(output.c_str(), &st) != 0) {
        outcome.failure = PhotoOutcome::Failure::OutputUnreadable;
        outcome.reason = systemError(errno);
        return;
    }
    outcome.output = output;
    outcome.after = st.st_size;
    outcome.status = status;
    if (status == PhotoOutcome::Status::Optimized) {
        outcome.savingPercent = savingPercent(outcome.before, outcome.after);
    }
}

// Something other than a folder has the name (a dry run's folder is never
// made, so a missing one is fine).
bool isNonFolder(const std::filesystem::path& path)
{
    struct stat st {
    };
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The frames of a source that is no JPEG, from its header (1 when it cannot
// be read: the run then says why).
int framesOf(const std::filesystem::path& photo, const SourceFile& file)
{
    if (PhotoPipeline::isJpegSource(file)) {
        return 1;
    }
    const std::unique_ptr<ImageSource> source = ImageSource::open(photo, nullptr);
    return source ? source->properties().value(QStringLiteral("FrameCount"), 1).toInt() : 1;
}

void failNotWritten(PhotoOutcome& outcome, const engine::Error& error)
{
    outcome.failure = PhotoOutcome::Failure::NotWritten;
    outcome.engineText = QString::fromStdString(error.message);
    outcome.reason = QString::fromStdString(error.reason);
}

// The JPEG is complete in memory: whether it or a copy of the source becomes
// the output is decided before either has the output's name, so a kill at any
// moment never leaves a JPEG larger than its source under that name.
void writeOutput(PhotoOutcome& outcome, std::vector<uint8_t> jpeg, const QSize& pixelSize,
                 const SourceFile& source, const OptimizeSettings& settings, bool keepSource)
{
    const engine::JpegMetadata metadata =
        PhotoPipeline::cameraMetadata(source.readPath(), settings.cameraData, pixelSize);
    const bool isJpeg = jpeg.size() >= 4 && jpeg[0] == 0xFF && jpeg[1] == 0xD8;
    const auto bytes =
        static_cast<qint64>(jpeg.size() + engine::jpegMetadataSegments(metadata).size());
    auto publish = [&]() {
        return PhotoPipeline::publishJpeg(std::move(jpeg), metadata, outcome.source,
                                          settings.outputFolder, settings.keepDates, &source);
    };
    // What cannot be written at all (no JPEG, no usable folder) says so as
    // the writer words it.
    if ((!keepSource && (!isJpeg || bytes < outcome.before)) ||
        !engine::isUsableOutputFolder(settings.outputFolder
                                          ? std::optional(settings.outputFolder->native())
                                          : std::nullopt)) {
        const engine::Result<std::filesystem::path> written = publish();
        if (!written) {
            failNotWritten(outcome, written.error());
            return;
        }
        measureOutput(outcome, written.value(), PhotoOutcome::Status::Optimized);
        return;
    }
    bool jpegPublished = false;
    const engine::Result<PhotoPipeline::KeptOutput> kept =
        PhotoPipeline::keepSmaller(source, settings.outputFolder, settings.cameraData, [&]() {
            jpegPublished = true;
            return publish();
        });
    if (!kept) {
        if (jpegPublished) {
            failNotWritten(outcome, kept.error());
        } else {
            outcome.failure = PhotoOutcome::Failure::CopyFailed;
            outcome.reason = QString::fromStdString(kept.error().reason);
        }
        return;
    }
    measureOutput(outcome, kept->path,
                  kept->kept == PhotoPipeline::Kept::Jpeg ? PhotoOutcome::Status::Optimized
                                                          : PhotoOutcome::Status::Kept);
}

// A photo whose source changed during its turn has no output: what was
// decoded may be neither the old file nor the new one.
void failIfChanged(PhotoOutcome& outcome, const SourceFile& source)
{
    QString reason;
    if (outcome.failed() || source.unchanged(&reason)) {
        return;
    }
    if (!outcome.output.empty()) {
        ::unlink(outcome.output.c_str());
    }
    outcome.output.clear();
    outcome.after = 0;
    outcome.status = PhotoOutcome::Status::Failed;
    outcome.failure = PhotoOutcome::Failure::Unreadable;
    outcome.reason = reason;
}

// A lossless batch's output: the rewrite, or the source as it is when the
// rewrite is not smaller or the source is no JPEG. Nothing lossy is ever
// written: a copy that cannot lose its location fails the photo instead.
void writeLossless(PhotoOutcome& outcome, InFlight& item, const SourceFile& file,
                   const OptimizeSettings& settings)
{
    std::vector<uint8_t> jpeg;
    if (item.lossless) {
        engine::LosslessJpeg& rewrite = *item.lossless;
        outcome.pixelSize = QSize(rewrite.width, rewrite.height);
        outcome.orientationTagKept =
            !rewrite.upright && SourceRenderer::orientation(&item.rendered.metadata) != 1;
        jpeg = std::move(rewrite.bytes);
    } else {
        outcome.keptForLossless = true;
        outcome.keptBecause = item.keptBecause;
    }
    const engine::JpegMetadata metadata = PhotoPipeline::losslessMetadata(
        file.readPath(), settings.cameraData,
        outcome.orientationTagKept ? SourceRenderer::orientation(&item.rendered.metadata) : 1,
        outcome.pixelSize);
    const auto bytes =
        static_cast<qint64>(jpeg.size() + engine::jpegMetadataSegments(metadata).size());
    const bool folderUsable = engine::isUsableOutputFolder(
        settings.outputFolder ? std::optional(settings.outputFolder->native()) : std::nullopt);
    if (!jpeg.empty() && (bytes < outcome.before || !folderUsable)) {
        const engine::Result<std::filesystem::path> written =
            PhotoPipeline::publishJpeg(std::move(jpeg), metadata, outcome.source,
                                       settings.outputFolder, settings.keepDates, &file);
        if (!written) {
            failNotWritten(outcome, written.error());
            return;
        }
        measureOutput(outcome, written.value(), PhotoOutcome::Status::Optimized);
        return;
    }
    if (!folderUsable) {
        failNotWritten(outcome, engine::Error{engine::Error::Code::BadOutputFolder,
                                              engine::kBadExportPath, ""});
        return;
    }
    const engine::Result<PhotoPipeline::KeptOutput> kept =
        PhotoPipeline::keepSmaller(file, settings.outputFolder, settings.cameraData, [] {
            return engine::Result<std::filesystem::path>(engine::Error{
                engine::Error::Code::CopyFailed, "",
                "its location cannot be removed from this file without changing its pixels"});
        });
    if (!kept) {
        outcome.failure = PhotoOutcome::Failure::CopyFailed;
        outcome.reason = QString::fromStdString(kept.error().reason);
        return;
    }
    outcome.pixelSize = QSize();
    measureOutput(outcome, kept->path, PhotoOutcome::Status::Kept);
}

// A byte limit is a promise: an output above it (a kept animation, a copy)
// is taken back.
void holdByteLimit(PhotoOutcome& outcome, qint64 maxBytes)
{
    if (maxBytes <= 0 || outcome.failed() || outcome.after <= maxBytes) {
        return;
    }
    ::unlink(outcome.output.c_str());
    outcome.status = PhotoOutcome::Status::Failed;
    outcome.failure = PhotoOutcome::Failure::OverLimit;
    outcome.reason = QStringLiteral("its output has %1 bytes, more than the limit of %2")
                         .arg(outcome.after)
                         .arg(maxBytes);
    outcome.output.clear();
    outcome.after = 0;
    outcome.savingPercent = 0;
}

PhotoOutcome writePhoto(InFlight item, const OptimizeSettings& settings)
{
    PhotoOutcome outcome;
    outcome.source = item.source;
    outcome.before = item.before;
    outcome.warning = item.rendered.warning;
    outcome.method = settings.method();
    outcome.maxBytes = settings.maxBytes;
    outcome.lookTarget = settings.targetLook.value_or(0);
    outcome.sourcePixels = item.sourcePixels;
    outcome.resized = item.resized;
    outcome.shrunkToFit = item.shrunkToFit;
    QString changed;
    const std::shared_ptr<const SourceFile> file = item.rendered.file;
    const bool lossless = item.lossless || item.keepAsIs;
    if (item.filtered.empty() && !item.encoded && !lossless) {
        outcome.failure = PhotoOutcome::Failure::Unreadable;
        outcome.reason = item.prepareError.isEmpty() ? item.rendered.error : item.prepareError;
        outcome.incomplete = item.prepareError.isEmpty() && isIncompleteFileError(outcome.reason);
        if (!item.prepareError.isEmpty()) {
            outcome.failure = item.prepareFailure;
        }
    } else if (!file->unchanged(&changed)) {
        outcome.failure = PhotoOutcome::Failure::Unreadable;
        outcome.reason = changed;
    } else if (lossless) {
        writeLossless(outcome, item, *file, settings);
        failIfChanged(outcome, *file);
    } else {
        if (item.encoded) {
            outcome.look = item.encoded->look;
            outcome.lookEstimated = !item.encoded->wholePictureScored;
        }
        const QSize pixelSize = item.encoded ? item.rendered.rect.size().toSize()
                                             : QSize(item.filtered.cols, item.filtered.rows);
        outcome.pixelSize = pixelSize;
        std::vector<uint8_t> jpeg = item.encoded ? std::move(item.encoded->bytes)
                                                 : PhotoPipeline::encodeFiltered(item.filtered);
        item.filtered.release();
        item.rendered.bitmap = QImage();
        const int frames = item.rendered.metadata.value(QStringLiteral("FrameCount"), 1).toInt();
        const bool animation = frames > 1;
        outcome.frames = frames;
        writeOutput(outcome, std::move(jpeg), pixelSize, *file, settings,
                    animation && !settings.animationsAsStills);
        failIfChanged(outcome, *file);
        if (outcome.status != PhotoOutcome::Status::Optimized) {
            outcome.look.reset(); // a copy of the source, or nothing
            outcome.pixelSize = QSize();
        }
    }
    holdByteLimit(outcome, settings.maxBytes);
    outcome.seconds = static_cast<double>(item.renderNanos + item.clock.nsecsElapsed()) / 1e9;
    return outcome;
}

void addUp(BatchSummary& summary, const PhotoOutcome& outcome)
{
    ++summary.files;
    summary.failures += outcome.failed() ? 1 : 0;
    summary.before += outcome.before;
    summary.after += outcome.failed() ? outcome.before : outcome.after;
}

} // namespace

namespace
{

QString animationNote(const PhotoOutcome& outcome)
{
    if (outcome.frames <= 1) {
        return {};
    }
    switch (outcome.status) {
    case PhotoOutcome::Status::Kept:
        return QStringLiteral("an animation of %1 frames: kept as it is, since a JPEG holds one "
                              "picture")
            .arg(outcome.frames);
    case PhotoOutcome::Status::Optimized:
        return QStringLiteral("first frame only, of an animation of %1 frames").arg(outcome.frames);
    case PhotoOutcome::Status::Planned:
        return outcome.outputIfKept.empty()
                   ? QStringLiteral("an animation of %1 frames: to be kept as it is")
                         .arg(outcome.frames)
                   : QString();
    case PhotoOutcome::Status::Failed:
    case PhotoOutcome::Status::Stopped:
        break;
    }
    return {};
}

QString pixelsText(const QSize& size)
{
    return QStringLiteral("%1 × %2").arg(size.width()).arg(size.height());
}

} // namespace

QString PhotoOutcome::note() const
{
    QStringList notes;
    if (const QString animation = animationNote(*this); !animation.isEmpty()) {
        notes << animation;
    }
    if (status == Status::Failed || status == Status::Stopped) {
        return notes.join(QStringLiteral("; "));
    }
    if (shrunkToFit && pixelSize.isValid()) {
        notes << QStringLiteral("made %1 (from %2) to fit %3 bytes")
                     .arg(pixelsText(pixelSize), pixelsText(sourcePixels))
                     .arg(maxBytes);
    }
    if (keptForLossless) {
        notes << (keptBecause.isEmpty()
                      ? QStringLiteral("lossless: not a JPEG, kept as it is")
                      : QStringLiteral("lossless: cannot be rewritten exactly (%1), kept as it is")
                            .arg(keptBecause));
    }
    if (orientationTagKept) {
        notes << QStringLiteral("lossless: its size does not allow turning it without loss, so "
                                "its orientation tag was kept");
    }
    return notes.join(QStringLiteral("; "));
}

QString PhotoOutcome::methodText() const
{
    QString text;
    switch (method) {
    case Method::Filter:
        text = QStringLiteral("filter");
        break;
    case Method::Look:
        text = QStringLiteral("look");
        break;
    case Method::Lossless:
        text = QStringLiteral("lossless");
        break;
    case Method::SizeLimit:
        text = QStringLiteral("at most %1 bytes").arg(maxBytes);
        break;
    }
    if (resized && pixelSize.isValid()) {
        text += QStringLiteral(", ") + pixelsText(pixelSize);
    }
    return text;
}

QString PhotoOutcome::statusText(Status status)
{
    switch (status) {
    case Status::Optimized:
        return QStringLiteral("optimized");
    case Status::Kept:
        return QStringLiteral("kept");
    case Status::Planned:
        return QStringLiteral("planned");
    case Status::Stopped:
        return QStringLiteral("stopped");
    case Status::Failed:
        break;
    }
    return QStringLiteral("failed");
}

int savingPercent(qint64 sourceSize, qint64 outputSize)
{
    if (sourceSize <= 0 || outputSize >= sourceSize) {
        return 0;
    }
    return 100 - PhotoPipeline::percentOfSource(sourceSize, outputSize);
}

PhotoOutcome BatchRunner::optimizePhoto(const std::filesystem::path& source,
                                        const OptimizeSettings& settings)
{
    InFlight item = renderPhoto(source, false, false);
    item.clock.restart();
    preparePhoto(item, settings);
    return writePhoto(std::move(item), settings);
}

namespace
{

// Renders no longer wanted end on a thread of their own, so nothing waits for
// a long decode; what they made is dropped with them.
// The renders let go and not yet ended, process-wide.
struct LetGo {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};

LetGo& letGoRenders()
{
    static LetGo* const renders = new LetGo; // never destroyed: threads may outlive main()
    return *renders;
}

void letGo(std::deque<std::future<InFlight>> rendering)
{
    if (rendering.empty()) {
        return;
    }
    // A program that ends by returning from main() waits for them first:
    // they use libraries whose static objects are destroyed then.
    static const bool waitsAtExit = std::atexit([] { BatchRunner::waitForRendersLetGo(); }) == 0;
    (void)waitsAtExit;
    LetGo& renders = letGoRenders();
    {
        std::lock_guard lock(renders.mutex);
        ++renders.running;
    }
    std::thread([rendering = std::move(rendering), &renders]() mutable {
        rendering.clear();
        std::lock_guard lock(renders.mutex);
        --renders.running;
        renders.ended.notify_all();
    }).detach();
}

// Waits for `render`, or until `stop` is set; whether it is ready.
bool waitForRender(const std::future<InFlight>& render, const std::atomic<bool>* stop)
{
    if (stop == nullptr) {
        render.wait();
        return true;
    }
    while (render.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (stop->load()) {
            return false;
        }
    }
    return true;
}

} // namespace

bool BatchRunner::rendersLetGo()
{
    LetGo& renders = letGoRenders();
    std::lock_guard lock(renders.mutex);
    return renders.running > 0;
}

void BatchRunner::waitForRendersLetGo()
{
    LetGo& renders = letGoRenders();
    std::unique_lock lock(renders.mutex);
    renders.ended.wait(lock, [&renders] { return renders.running == 0; });
}

BatchSummary BatchRunner::run(const std::vector<std::filesystem::path>& photos, const Hooks& hooks)
{
    QElapsedTimer clock;
    clock.start();
    BatchSummary summary;
    const int total = static_cast<int>(photos.size());
    // Two photos render ahead while one is filtered and the one before it
    // encoded: a slow decode (a HEIC, a CMYK profile) then rarely leaves the
    // filter waiting, and no more than four bitmaps are alive at once.
    constexpr size_t kRenderAhead = 2;
    std::deque<std::future<InFlight>> rendering;
    int next = 0;
    auto renderMore = [&] {
        while (next < total && rendering.size() < kRenderAhead) {
            const int index = next++;
            rendering.push_back(std::async(std::launch::async,
                                           [photo = photos[size_t(index)], index, debug = mDebug,
                                            previews = mMakePreviews, decoding = hooks.decoding] {
                                               if (decoding) {
                                                   decoding(index);
                                               }
                                               return renderPhoto(photo, debug, previews);
                                           }));
        }
    };
    std::future<PhotoOutcome> writing;
    int writingIndex = -1;
    auto collectWrite = [&] {
        if (writing.valid()) {
            const PhotoOutcome outcome = writing.get();
            addUp(summary, outcome);
            if (hooks.finished) {
                hooks.finished(writingIndex, outcome, summary.files, total);
            }
        }
    };
    renderMore();
    for (int i = 0; i < total; ++i) {
        if ((mStop != nullptr && mStop->load()) || !waitForRender(rendering.front(), mStop)) {
            // The photo being written ends; renders already under way are
            // let go; the rest is not started.
            collectWrite();
            letGo(std::move(rendering));
            rendering.clear();
            for (int rest = i; rest < total; ++rest) {
                PhotoOutcome stopped;
                stopped.source = photos[rest];
                stopped.status = PhotoOutcome::Status::Stopped;
                ++summary.stopped;
                if (hooks.finished) {
                    hooks.finished(rest, stopped, summary.files, total);
                }
            }
            break;
        }
        InFlight item = rendering.front().get();
        item.clock.restart(); // its turn: the time it waited is not its own
        rendering.pop_front();
        renderMore();
        if (hooks.started) {
            hooks.started(i, RenderedPhoto{item.source, item.rendered, item.preview});
        }
        item.preview = QImage();
        preparePhoto(item, mSettings);
        // One encoder at a time, so two outputs never race for one free name.
        collectWrite();
        writing = std::async(std::launch::async, writePhoto, std::move(item), mSettings);
        writingIndex = i;
    }
    collectWrite();
    summary.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    return summary;
}

BatchSummary BatchRunner::plan(const std::vector<std::filesystem::path>& photos, const Hooks& hooks)
{
    BatchSummary summary;
    summary.planned = true;
    const int total = static_cast<int>(photos.size());
    const std::optional<std::filesystem::path>& folder = mSettings.outputFolder;
    engine::OutputPlace place;
    place.folder = folder ? folder->native() : std::string();
    // The names planned so far are as good as taken: the run would number
    // a.jpg, a.JPG and a.png apart.
    std::set<std::string> planned;
    const auto isPlanned = [&planned](const std::string& name) {
        return planned.count(name) != 0;
    };
    for (int i = 0; i < total; ++i) {
        const std::filesystem::path& photo = photos[i];
        PhotoOutcome outcome;
        outcome.source = photo;
        outcome.status = PhotoOutcome::Status::Planned;
        QString refusal;
        const std::shared_ptr<const SourceFile> file = SourceFile::open(photo, &refusal);
        if (!file) {
            outcome.status = PhotoOutcome::Status::Failed;
            outcome.failure = PhotoOutcome::Failure::Unreadable;
            outcome.reason = refusal;
        } else if (outcome.before = file->size();
                   !folder || (!folder->empty() && isNonFolder(*folder))) {
            outcome.status = PhotoOutcome::Status::Failed;
            outcome.failure = PhotoOutcome::Failure::NotWritten;
            outcome.engineText = FixedTexts::kBadExportPath;
        } else if (const int frames = framesOf(photo, *file);
                   (frames > 1 && !mSettings.animationsAsStills) ||
                   (mSettings.lossless && !PhotoPipeline::isJpegSource(*file))) {
            // An animation is kept as it is, and so is anything but a JPEG
            // when no pixel may change: its copy's name is certain.
            outcome.keptForLossless = frames <= 1;
            place.source = photo.native();
            const std::string copy =
                engine::optimizedPath(place, PhotoPipeline::keptExtension(*file), isPlanned);
            planned.insert(copy);
            outcome.output = copy;
            outcome.frames = frames;
        } else {
            place.source = photo.native();
            const std::string path = engine::optimizedPath(place, ".jpg", isPlanned);
            planned.insert(path);
            outcome.output = path;
            // Whether the JPEG of a source that is no JPEG will be smaller is
            // known only once it is encoded: the name its kept copy would
            // take is planned as well, and said.
            const std::string kept = PhotoPipeline::keptExtension(*file);
            if (kept != ".jpg") {
                const std::string copy = engine::optimizedPath(place, kept, isPlanned);
                planned.insert(copy);
                outcome.outputIfKept = copy;
            }
        }
        addUp(summary, outcome);
        if (hooks.finished) {
            hooks.finished(i, outcome, summary.files, total);
        }
    }
    return summary;
}

} // namespace kalvio
