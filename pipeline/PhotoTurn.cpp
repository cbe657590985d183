// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/PhotoTurn.h"

#include "engine/JpegWriter.h"
#include "imageio/SourceFile.h"
#include "pipeline/PhotoPipeline.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kalvio
{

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
    // A file no decoder would open still has its size, which the report and
    // the totals give as unchanged.
    if (item.rendered.file) {
        item.before = item.rendered.file->size();
    } else if (std::error_code error; std::filesystem::is_regular_file(source, error)) {
        const std::uintmax_t size = std::filesystem::file_size(source, error);
        item.before = error ? 0 : qint64(size);
    }
    if (makePreview && !item.rendered.bitmap.isNull()) {
        item.preview = SourceRenderer::previewOf(item.rendered.bitmap);
    }
    item.renderNanos = item.clock.nsecsElapsed();
    return item;
}

namespace
{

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

} // namespace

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

namespace
{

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

} // namespace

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
                                             : QSize(item.filtered.width(), item.filtered.height());
        outcome.pixelSize = pixelSize;
        std::vector<uint8_t> jpeg = item.encoded ? std::move(item.encoded->bytes)
                                                 : PhotoPipeline::encodeFiltered(item.filtered);
        item.filtered = {};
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

} // namespace kalvio
