// SPDX-License-Identifier: GPL-3.0-or-later
// The per-file steps the batch runner puts together: filter a rendered bitmap
// and write it (with the source's camera data and dates when asked), and keep
// the source when the JPEG is not smaller. Stateless; any thread, calls may
// overlap. Steps that can fail return an engine::Result: the value, or an
// Error with its reason.
#pragma once

#include "engine/BlockFilter.h"
#include "engine/JpegWriter.h"
#include "engine/LookEncoder.h"
#include "engine/LosslessJpeg.h"

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>

namespace kalvio
{

class SourceFile;

namespace PhotoPipeline
{

constexpr int kQuality = 75;

// What the JPEG carries besides its pixels. The defaults give pixels only.
struct CameraData {
    // The source's EXIF (orientation 1, since the pixels are turned; maker
    // notes where exiv2 can write them again) and an sRGB profile.
    bool keep = false;
    // Without the GPS data; only matters with `keep`.
    bool removeLocation = false;
};

// The metadata for the JPEG of the source read at `readPath` whose upright pixels are
// `pixelSize`: nothing unless `choice.keep`. An EXIF block too large for a
// JPEG segment loses its maker notes, and then, if still too large, is left
// out; either is logged. Any thread.
engine::JpegMetadata cameraMetadata(const QString& readPath, const CameraData& choice,
                                    const QSize& pixelSize);

// Wraps `bitmap` (RGBA8888 premultiplied, packed rows) without copying and
// filters it, its parts run by `filter`'s runner. The filtered image lives in
// the bitmap's memory: keep the bitmap, untouched, until the JPEG is written.
// Empty for a bitmap whose rows are not packed `rect`-wide.
engine::Image filterBitmap(QImage& bitmap, const QRectF& rect,
                           const engine::FilterOptions& filter = {});
// Writes the filtered image: the output path, or the engine's Error
// (BadOutputFolder, NotWritten with its reason). `outputFolder` null means no
// folder setting at all, empty means next to the source. `keepDates`: the
// JPEG also takes the source's access and modification times. `source`, when
// given, is the file as it was read: its camera data and attributes come from
// there, not from whatever has the name by now.
engine::Result<std::filesystem::path>
writeFiltered(const engine::Image& image, const std::filesystem::path& sourcePath,
              const std::optional<std::filesystem::path>& outputFolder,
              const CameraData& cameraData = {}, bool keepDates = false,
              const SourceFile* source = nullptr);

// "Same look, smallest file": the smallest JPEG of the bitmap's `rect`
// (RGBA8888 premultiplied, opaque) whose look stays at `target`. Nothing when
// it cannot be encoded. Any thread; calls may overlap.
std::optional<engine::LookEncoding> encodeForLook(const QImage& bitmap, const QRectF& rect,
                                                  double target);
// The closest look to the bitmap's `rect` (as encodeForLook takes it) whose
// JPEG has at most `maxBytes` bytes. Nothing when none fits (then
// `coarsestBytes` says what the coarsest took) or encoding fails
// (`coarsestBytes` 0).
std::optional<engine::LookEncoding> encodeForSize(const QImage& bitmap, const QRectF& rect,
                                                  qint64 maxBytes, qint64* coarsestBytes);

// The size a `size` picture gets under the limits: the longer side at most
// `maxEdge`, at most `maxMegapixels` million pixels (0: no limit), the
// aspect kept; never larger than `size`.
QSize fittedSize(const QSize& size, int maxEdge, double maxMegapixels);
// The bitmap's `rect` resampled to `size` (smaller) in linear light, into a
// new bitmap of exactly that size; `rect` follows. False, both untouched,
// when memory runs out.
bool resizeBitmap(QImage& bitmap, QRectF& rect, const QSize& size);

// The JPEG source, rewritten without a pixel changed (engine::transcodeLossless)
// and turned upright by `orientation` where its size allows that.
engine::Result<engine::LosslessJpeg> rewriteLosslessly(const SourceFile& source, int orientation);
// The camera data of a lossless rewrite: as cameraMetadata, but the colour
// tags and profile stay the source's (its pixels are not converted). A
// picture still stored at its EXIF `orientation` (2..8: it could not be
// turned exactly) keeps that tag, with no camera data kept too; 1 (or 0)
// for pixels that are upright.
engine::JpegMetadata losslessMetadata(const QString& readPath, const CameraData& choice,
                                      int orientation, const QSize& pixelSize);

// Writes a JPEG encoded already, as writeFiltered writes the filtered image;
// `pixelSize` is its size, for the camera data.
engine::Result<std::filesystem::path> writeEncoded(
    std::vector<uint8_t> jpeg, const QSize& pixelSize, const std::filesystem::path& sourcePath,
    const std::optional<std::filesystem::path>& outputFolder, const CameraData& cameraData = {},
    bool keepDates = false, const SourceFile* source = nullptr);

// p = (outputSize / sourceSize) * 100 in double precision, division first,
// truncated toward zero; the saving shown is 100 - p.
int percentOfSource(qint64 sourceSize, qint64 outputSize);

// Whether the file as it was read is a JPEG (by its first bytes): its kept
// copy is named .jpg, any other keeps its own extension.
bool isJpegSource(const SourceFile& source);

// The extension the kept copy of `source` gets: ".jpg" for a JPEG, else the
// source's own (".png"), or "" for none.
std::string keptExtension(const SourceFile& source);

// The filtered image as the default writes it: a progressive, optimized JPEG
// at kQuality, in memory. Empty when it cannot be encoded.
std::vector<uint8_t> encodeFiltered(const engine::Image& image);

// Writes `jpeg`, with `metadata`, under the output's name, as writeEncoded
// does (same checks, same errors).
engine::Result<std::filesystem::path>
publishJpeg(std::vector<uint8_t> jpeg, const engine::JpegMetadata& metadata,
            const std::filesystem::path& sourcePath,
            const std::optional<std::filesystem::path>& outputFolder, bool keepDates,
            const SourceFile* source);

// A byte-for-byte copy of `source`, the file as it was read, under the
// output's name in `outputFolder` (empty: next to the source): a JPEG
// source's name_optimized.jpg, any other its own extension
// (name_optimized.png). The copy is complete and has the source's dates and
// bits before it gets the name; a source that changed since it was opened
// fails it. The copy's name, or CopyFailed with the reason.
engine::Result<std::filesystem::path>
copySource(const SourceFile& source, const std::optional<std::filesystem::path>& outputFolder);

// What the output of a photo holds after keepSmaller.
enum class Kept {
    Source,                // a byte-for-byte copy of the source
    SourceWithoutLocation, // the source without its location
    Jpeg,                  // the JPEG, larger but without the source's location
};

// The step for a JPEG that would not be smaller than its source, taken before
// anything has the output's name: copySource, unless camera data is kept
// without the location and the source has one. Then the copy leaves the
// location out; where that cannot be written (a format exiv2 only reads, or a
// copy larger than the source), `publishJpeg` writes the JPEG after all,
// logged, since a copy would give the location away. What the output holds
// and where, or the error (CopyFailed, or the JPEG's).
struct KeptOutput {
    Kept kept = Kept::Source;
    std::filesystem::path path;
};
engine::Result<KeptOutput>
keepSmaller(const SourceFile& source, const std::optional<std::filesystem::path>& outputFolder,
            const CameraData& cameraData,
            const std::function<engine::Result<std::filesystem::path>()>& publishJpeg);

} // namespace PhotoPipeline

} // namespace kalvio
