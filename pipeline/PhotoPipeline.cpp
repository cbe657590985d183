// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/PhotoPipeline.h"

#include "engine/Engine.h"
#include "engine/ExclusiveNewFile.h"
#include "engine/JpegEncoder.h"
#include "engine/Parallel.h"
#include "engine/Resample.h"
#include "imageio/ExifProperties.h"
#include "imageio/IccProfile.h"
#include "imageio/SourceFile.h"
#include "platform/FilePath.h"
#include "platform/SystemLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>

namespace kalvio
{

namespace PhotoPipeline
{

engine::Image filterBitmap(QImage& bitmap, const QRectF& rect, const engine::FilterOptions& filter)
{
    const int width = static_cast<int>(rect.width());
    const int height = static_cast<int>(rect.height());
    engine::Image image;
    // bits() on a shared QImage would copy 4 bytes per pixel: the caller hands
    // over its only reference. A bitmap of another layout than packed rows of
    // `rect` is refused: an empty result, which the writer reports.
    if (!engine::rgba8ToBgra(image, bitmap.bits(),
                             static_cast<long long>(bitmap.bytesPerLine()) * bitmap.height(), width,
                             height)) {
        return {};
    }
    engine::filterImageBlocks(image, filter);
    return image;
}

namespace
{

// The source's EXIF as `options` ask, fitted into one JPEG segment: without
// its maker notes when too large, left out when still too large; logged.
QByteArray fittedExifBlock(const QString& readPath, kalvio::ExifProperties::BlockOptions options)
{
    const kalvio::ExifProperties exif(readPath);
    options.keepMakerNotes = true;
    QByteArray block = exif.exifBlock(options);
    if (size_t(block.size()) <= engine::kMaxJpegExifBlock) {
        return block;
    }
    options.keepMakerNotes = false;
    const QByteArray smaller = exif.exifBlock(options);
    if (size_t(smaller.size()) <= engine::kMaxJpegExifBlock) {
        systemLog(QStringLiteral("EXIF of %1 has %2 bytes with its maker notes, more than a "
                                 "JPEG segment holds: written without them")
                      .arg(readPath)
                      .arg(block.size()));
        return smaller;
    }
    systemLog(QStringLiteral("EXIF of %1 has %2 bytes, more than a JPEG segment holds: left out")
                  .arg(readPath)
                  .arg(smaller.size()));
    return {};
}

} // namespace

engine::JpegMetadata cameraMetadata(const QString& readPath, const CameraData& choice,
                                    const QSize& pixelSize)
{
    engine::JpegMetadata metadata;
    if (!choice.keep) {
        return metadata;
    }
    const QByteArray profile = kalvio::IccProfile::srgb();
    metadata.iccProfile.assign(profile.begin(), profile.end());
    kalvio::ExifProperties::BlockOptions options;
    options.uprightOrientation = true;
    options.removeLocation = choice.removeLocation;
    options.srgbPixels = true;
    options.pixelSize = pixelSize;
    const QByteArray block = fittedExifBlock(readPath, options);
    metadata.exif.assign(block.begin(), block.end());
    return metadata;
}

engine::Result<std::filesystem::path>
writeFiltered(const engine::Image& image, const std::filesystem::path& sourcePath,
              const std::optional<std::filesystem::path>& outputFolder,
              const CameraData& cameraData, bool keepDates, const SourceFile* source)
{
    return writeEncoded(encodeFiltered(image), QSize(image.width(), image.height()), sourcePath,
                        outputFolder, cameraData, keepDates, source);
}

namespace
{

// Runs `encode` on the bitmap's `rect` as the look encoder takes it (blue
// first, three channels): one conversion, no copy before it when the
// picture fills the bitmap. Nothing when memory runs out.
std::optional<engine::LookEncoding>
encodeBgr(const QImage& bitmap, const QRectF& rect,
          const std::function<std::optional<engine::LookEncoding>(const engine::Image&)>& encode)
{
    const QRect area = rect.toRect();
    const QImage bgr =
        (area == bitmap.rect() ? bitmap : bitmap.copy(area)).convertToFormat(QImage::Format_BGR888);
    if (bgr.isNull()) {
        return std::nullopt;
    }
    const engine::Image image =
        engine::Image::view(const_cast<uchar*>(bgr.constBits()), bgr.width(), bgr.height(), 3,
                            std::ptrdiff_t(bgr.bytesPerLine()));
    try {
        return encode(image);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<engine::LookEncoding> encodeForLook(const QImage& bitmap, const QRectF& rect,
                                                  double target)
{
    return encodeBgr(bitmap, rect, [target](const engine::Image& image) {
        return engine::encodeForLook(image, target);
    });
}

std::optional<engine::LookEncoding> encodeForSize(const QImage& bitmap, const QRectF& rect,
                                                  qint64 maxBytes, qint64* coarsestBytes)
{
    *coarsestBytes = 0;
    if (maxBytes <= 0) {
        return std::nullopt;
    }
    return encodeBgr(bitmap, rect, [&](const engine::Image& image) {
        size_t coarsest = 0;
        std::optional<engine::LookEncoding> fit =
            engine::encodeForSize(image, size_t(maxBytes), &coarsest);
        *coarsestBytes = qint64(coarsest);
        return fit;
    });
}

QSize fittedSize(const QSize& size, int maxEdge, double maxMegapixels)
{
    const engine::Size fitted =
        engine::fittedSize({size.width(), size.height()}, maxEdge, maxMegapixels);
    return {fitted.width, fitted.height};
}

bool resizeBitmap(QImage& bitmap, QRectF& rect, const QSize& size)
{
    const QRect area = rect.toRect();
    if (size.isEmpty() || area.isEmpty() ||
        bitmap.format() != QImage::Format_RGBA8888_Premultiplied) {
        return false;
    }
    const QImage source = area == bitmap.rect() ? bitmap : bitmap.copy(area);
    QImage resized(size, QImage::Format_RGBA8888_Premultiplied);
    if (source.isNull() || resized.isNull() || source.bytesPerLine() != source.width() * 4 ||
        resized.bytesPerLine() != resized.width() * 4) {
        return false;
    }
    if (!engine::resampleRgba8(source.constBits(), source.width(), source.height(), resized.bits(),
                               size.width(), size.height(), engine::runOnNewThreads)) {
        return false;
    }
    bitmap = std::move(resized);
    rect = QRectF(0, 0, size.width(), size.height());
    return true;
}

engine::Result<engine::LosslessJpeg> rewriteLosslessly(const SourceFile& source, int orientation)
{
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(size_t(std::max<qint64>(0, source.size())));
    } catch (const std::exception&) {
        return engine::Error{engine::Error::Code::Unreadable, "", "out of memory"};
    }
    if (!source.readAt(0, reinterpret_cast<char*>(bytes.data()), qint64(bytes.size()))) {
        return engine::Error{engine::Error::Code::Unreadable, "", std::strerror(EIO)};
    }
    return engine::transcodeLossless(bytes.data(), bytes.size(), orientation);
}

engine::JpegMetadata losslessMetadata(const QString& readPath, const CameraData& choice,
                                      int orientation, const QSize& pixelSize)
{
    engine::JpegMetadata metadata;
    QByteArray block;
    if (choice.keep) {
        kalvio::ExifProperties::BlockOptions options;
        options.uprightOrientation = orientation <= 1;
        options.removeLocation = choice.removeLocation;
        options.pixelSize = pixelSize;
        block = fittedExifBlock(readPath, options);
    }
    if (block.isEmpty() && orientation > 1 && orientation <= 8) {
        // Pixels stored sideways need their tag even when no camera data is
        // kept, or viewers show them sideways: EXIF of that one tag (a
        // big-endian TIFF header, one IFD of one SHORT entry).
        const char tag[] = {'M',  'M',  0, 0x2A, 0, 0, 0, 8, 0, 1,
                            0x01, 0x12, 0, 3,    0, 0, 0, 1, 0, char(orientation),
                            0,    0,    0, 0,    0, 0};
        block = QByteArray(tag, sizeof tag);
    }
    metadata.exif.assign(block.begin(), block.end());
    return metadata;
}

engine::Result<std::filesystem::path>
writeEncoded(std::vector<uint8_t> jpeg, const QSize& pixelSize,
             const std::filesystem::path& sourcePath,
             const std::optional<std::filesystem::path>& outputFolder, const CameraData& cameraData,
             bool keepDates, const SourceFile* source)
{
    const QString readPath =
        source != nullptr ? source->readPath()
                          : QFile::decodeName(QByteArray::fromStdString(sourcePath.native()));
    return publishJpeg(std::move(jpeg), cameraMetadata(readPath, cameraData, pixelSize), sourcePath,
                       outputFolder, keepDates, source);
}

std::vector<uint8_t> encodeFiltered(const engine::Image& image)
{
    std::vector<uint8_t> bytes;
    try {
        engine::encodeJpeg(image, kQuality, /*progressive=*/true, /*optimizeCoding=*/true, bytes);
    } catch (const std::exception&) {
        bytes.clear(); // out of memory: the writer says it could not encode
    }
    return bytes;
}

engine::Result<std::filesystem::path>
publishJpeg(std::vector<uint8_t> jpeg, const engine::JpegMetadata& metadata,
            const std::filesystem::path& sourcePath,
            const std::optional<std::filesystem::path>& outputFolder, bool keepDates,
            const SourceFile* source)
{
    engine::OutputPlace place;
    place.source = sourcePath.native();
    place.folder = outputFolder ? std::optional(outputFolder->native()) : std::nullopt;
    engine::JpegFileOptions options;
    options.keepSourceTimes = keepDates;
    options.attributesFrom = source != nullptr
                                 ? QFile::encodeName(source->attributesPath()).toStdString()
                                 : sourcePath.native();
    options.diagnostics = [](std::string_view line) {
        systemLog(QString::fromUtf8(line.data(), qsizetype(line.size())));
    };
    engine::Result<std::string> written =
        engine::writeEncodedJpeg(place, std::move(jpeg), metadata, options);
    if (!written) {
        return written.error();
    }
    return std::filesystem::path(written.value());
}

int percentOfSource(qint64 sourceSize, qint64 outputSize)
{
    return static_cast<int>(static_cast<double>(outputSize) / static_cast<double>(sourceSize) *
                            100.0);
}

namespace
{

engine::Error copyFailed(const std::string& reason)
{
    return engine::Error{engine::Error::Code::CopyFailed, {}, reason};
}

engine::Error copyFailed(const QString& reason)
{
    return copyFailed(reason.toStdString());
}

// Fills a new file in the output folder with `fill` (empty on success, else
// why not) and gives it the output's name, with the source's dates and
// permission bits: a JPEG source's copy name_optimized.jpg, any other its own
// extension (a PNG is never named .jpg). The copy's name, or CopyFailed with
// the reason.
engine::Result<std::filesystem::path>
publishCopy(const SourceFile& source, const std::optional<std::filesystem::path>& outputFolder,
            const std::function<QString(engine::ExclusiveNewFile& copy)>& fill)
{
    engine::OutputPlace place;
    place.source = source.path().native();
    place.folder = outputFolder ? std::optional(outputFolder->native()) : std::nullopt;
    const std::string extension = keptExtension(source);
    const std::string first = engine::optimizedPath(place, extension);
    const size_t slash = first.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string()
                               : slash == 0               ? std::string("/")
                                                          : first.substr(0, slash);
    engine::ExclusiveNewFile copy(folder);
    if (!copy.isOpen()) {
        return copyFailed(copy.error());
    }
    const QString error = fill(copy);
    if (!error.isEmpty()) {
        return copyFailed(error);
    }
    // The copy holds the bytes measured when the source was opened, or the
    // photo fails: never an empty or half copy of a file that changed.
    QString changed;
    if (!source.unchanged(&changed)) {
        return copyFailed(changed);
    }
    // A copy of the source keeps the source's dates and permission bits (never
    // its set-id or sticky bits), set on the file before it has the name.
    if (!copy.takeAttributesOf(QFile::encodeName(source.attributesPath()).constData(), 0777,
                               true) ||
        !copy.finish()) {
        return copyFailed(copy.error());
    }
    for (int attempt = 0; attempt < engine::kMaxNameAttempts; ++attempt) {
        const std::string name = attempt == 0 ? first : engine::optimizedPath(place, extension);
        switch (copy.publishAs(name)) {
        case engine::ExclusiveNewFile::Publish::Done:
            return std::filesystem::path(name);
        case engine::ExclusiveNewFile::Publish::NameTaken:
            continue;
        case engine::ExclusiveNewFile::Publish::Failed:
            return copyFailed(copy.error());
        }
    }
    return copyFailed(std::string("other files kept taking the free names"));
}

// All of the source's bytes as measured when it was opened.
bool readSource(const SourceFile& source, QByteArray& bytes, QString& error)
{
    bytes.resize(source.size());
    if (!source.readAt(0, bytes.data(), bytes.size())) {
        error = QStringLiteral("the source cannot be read again");
        return false;
    }
    return true;
}

} // namespace

bool isJpegSource(const SourceFile& source)
{
    char head[3] = {};
    return source.readAt(0, head, 3) && head[0] == '\xFF' && head[1] == '\xD8' && head[2] == '\xFF';
}

std::string keptExtension(const SourceFile& source)
{
    if (isJpegSource(source)) {
        return ".jpg";
    }
    // What follows the name's last dot, its bytes as they are.
    const std::string name = source.path().filename().native();
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot + 1 == name.size()) {
        return {};
    }
    return name.substr(dot);
}

engine::Result<std::filesystem::path>
copySource(const SourceFile& source, const std::optional<std::filesystem::path>& outputFolder)
{
    return publishCopy(source, outputFolder, [&source](engine::ExclusiveNewFile& copy) {
        char buffer[1 << 16];
        for (qint64 offset = 0; offset < source.size();) {
            const qint64 n = std::min<qint64>(sizeof buffer, source.size() - offset);
            if (!source.readAt(offset, buffer, n)) {
                return QStringLiteral("the source cannot be read again");
            }
            if (!copy.writeAll(buffer, size_t(n))) {
                return QString::fromStdString(copy.error());
            }
            offset += n;
        }
        return QString();
    });
}

engine::Result<KeptOutput>
keepSmaller(const SourceFile& source, const std::optional<std::filesystem::path>& outputFolder,
            const CameraData& cameraData,
            const std::function<engine::Result<std::filesystem::path>()>& publishJpeg)
{
    auto keptAs = [](Kept kept,
                     engine::Result<std::filesystem::path> copied) -> engine::Result<KeptOutput> {
        if (!copied) {
            return copied.error();
        }
        return KeptOutput{kept, copied.value()};
    };
    if (!cameraData.keep || !cameraData.removeLocation) {
        return keptAs(Kept::Source, copySource(source, outputFolder));
    }
    QByteArray bytes;
    QString error;
    if (!readSource(source, bytes, error)) {
        return copyFailed(error);
    }
    // The source is in memory already: the copy is written from there.
    auto writeBytes = [&bytes](engine::ExclusiveNewFile& copy) {
        return copy.writeAll(bytes.constData(), size_t(bytes.size()))
                   ? QString()
                   : QString::fromStdString(copy.error());
    };
    const kalvio::ExifProperties::LocationRemoval removal =
        kalvio::ExifProperties::removeLocation(bytes);
    // Only a copy proven clean is kept: what exiv2 does not read may still
    // say where the photo was taken.
    const bool clean = !kalvio::ExifProperties::mayStillTellLocation(bytes);
    switch (removal) {
    case kalvio::ExifProperties::LocationRemoval::NoneThere:
        if (clean) {
            return keptAs(Kept::Source, publishCopy(source, outputFolder, writeBytes));
        }
        break;
    case kalvio::ExifProperties::LocationRemoval::Removed:
        // Never larger than the source, whatever the rewrite added.
        if (clean && bytes.size() <= source.size()) {
            return keptAs(Kept::SourceWithoutLocation,
                          publishCopy(source, outputFolder, writeBytes));
        }
        break;
    case kalvio::ExifProperties::LocationRemoval::Impossible:
        break;
    }
    systemLog(QStringLiteral("kept the JPEG of %1, not smaller than the source: a copy of the "
                             "source cannot be written without its location")
                  .arg(displayPath(source.path())));
    return keptAs(Kept::Jpeg, publishJpeg());
}

} // namespace PhotoPipeline

} // namespace kalvio
