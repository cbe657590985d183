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

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <opencv2/core.hpp>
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

// The metadata for the JPEG of `sourcePath` whose upright pixels are
// `pixelSize`: nothing unless `choice.keep`. An EXIF block too large for a
// JPEG segment loses its maker notes, and then, if still too large, is left
// out; either is logged. Any thread.
engine::JpegMetadata cameraMetadata(const QString& sourcePath, const CameraData& choice,
                                    const QSize& pixelSize);

// Wraps `bitmap` (RGBA8888 premultiplied, packed rows) without copying and
// filters it, its parts run by `filter`'s runner. The filtered image lives in
// the bitmap's memory: keep the bitmap, untouched, until the JPEG is written.
// Empty for a bitmap whose rows are not packed `rect`-wide.
cv::Mat filterBitmap(QImage& bitmap, const QRectF& rect, const engine::FilterOptions& filter = {});
// Writes the filtered image: the output path, or the engine's Error
// (BadOutputFolder, NotWritten with its reason). `outputFolder` null means no
// folder setting at all, empty means next to the source. `keepDates`: the
// JPEG also takes the source's access and modification times. `source`, when
// given, is the file as it was read: its camera data and attributes come from
// there, not from whatever has the name by now.
engine::Result<QString> writeFiltered(const cv::Mat& image, const QString& sourcePath,
                                      const std::optional<QString>& outputFolder,
                                      const CameraData& cameraData = {}, bool keepDates = false,
                                      const SourceFile* source = nullptr);

// "Same look, smallest file": the smallest JPEG of the bitmap's `rect`
// (RGBA8888 premultiplied, opaque) whose look stays at `target`. Nothing when
// it cannot be encoded. Any thread; calls may overlap.
std::optional<engine::LookEncoding> encodeForLook(const QImage& bitmap, const QRectF& rect,
                                                  double target);
// Writes a JPEG encoded already, as writeFiltered writes the filtered image;
// `pixelSize` is its size, for the camera data.
engine::Result<QString> writeEncoded(std::vector<uint8_t> jpeg, const QSize& pixelSize,
                                     const QString& sourcePath,
                                     const std::optional<QString>& outputFolder,
                                     const CameraData& cameraData = {}, bool keepDates = false,
                                     const SourceFile* source = nullptr);

// p = (outputSize / sourceSize) * 100 in double precision, division first,
// truncated toward zero; the saving shown is 100 - p.
int percentOfSource(qint64 sourceSize, qint64 outputSize);

// Replaces the output at `outputPath` by a byte-for-byte copy of `source`,
// the file as it was read. The copy is complete under a temporary name before
// it takes the output's place, so a failure leaves the JPEG as it was; so does
// a source that changed since it was opened. A JPEG source's copy takes the
// JPEG's name; any other keeps its extension under the next free name
// (name_optimized.png) and the JPEG goes. The copy's name, or CopyFailed with
// the reason.
engine::Result<QString> replaceWithSource(const SourceFile& source, const QString& outputPath);

// What the output of a photo holds after keepSmaller.
enum class Kept {
    Source,                // a byte-for-byte copy of the source
    SourceWithoutLocation, // the source without its location
    Jpeg,                  // the JPEG, larger but without the source's location
};

// The step for a JPEG at `outputPath` that is not smaller than its source:
// replaceWithSource, unless camera data is kept without the location and the
// source has one. Then the copy leaves the location out; where that cannot
// be written (a format exiv2 only reads, or a copy larger than the source),
// the JPEG stays, logged, since a copy would give the location away. What the
// output holds and where (see replaceWithSource), or CopyFailed with the
// reason.
struct KeptOutput {
    Kept kept = Kept::Source;
    QString path;
};
engine::Result<KeptOutput> keepSmaller(const SourceFile& source, const QString& outputPath,
                                       const CameraData& cameraData);

} // namespace PhotoPipeline

} // namespace kalvio
