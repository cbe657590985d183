// SPDX-License-Identifier: GPL-3.0-or-later
// Decodes a source file and draws it upright into a fresh sRGB RGBA bitmap.
//
// The orientation maths is kept in the bitmap convention of the photo's
// EXIF orientation (origin bottom-left, y upwards) and converted to Qt's
// top-left convention only for drawing. Stateless: any thread may call.
#pragma once

#include <QImage>
#include <QRectF>
#include <QTransform>
#include <QVariantMap>

#include "imageio/DecodedImage.h"

#include <filesystem>
#include <memory>

namespace kalvio
{

class SourceFile;

// An affine map (x, y) -> (a x + c y + tx, b x + d y + ty), y upwards.
struct OrientationTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    bool operator==(const OrientationTransform&) const = default;
};

// What one render delivers: the bitmap (null when nothing could be drawn),
// its rectangle, and the source's properties (present whenever the file opened).
struct RenderResult {
    QImage bitmap; // Format_RGBA8888_Premultiplied, sRGB, rows of exactly width * 4 bytes
    QRectF rect;
    QVariantMap metadata;
    bool opened = false;
    QString error;   // why there is no bitmap
    QString warning; // what was wrong with a source that still decoded
    // The file as it was read, held open while the photo is worked on; null
    // when it did not open.
    std::shared_ptr<const SourceFile> file;
};

class SourceRenderer
{
public:
    // The EXIF orientation 1..8 at the top level of `properties`; anything
    // missing, non-numeric or out of range counts as 1.
    static int orientation(const QVariantMap* properties);

    // The correction that makes a w x h picture of orientation o (1..8) upright.
    static OrientationTransform orientationTransform(float width, float height, int orientation);

    // The bitmap rectangle: the given origin and (resizeWidth, resizeHeight),
    // exchanged when orientation > 4. Nothing is scaled.
    static QRectF bitmapRect(const QRectF& rect, bool isResizing, int resizeType,
                             double resizeWidth, double resizeHeight, double orientation);

    // The same map in Qt's top-left convention, from image pixels to bitmap
    // pixels, for a bitmap `bitmapHeight` pixels high.
    static QTransform toQtTransform(const OrientationTransform& t, double imageHeight,
                                    double bitmapHeight);

    // Draws `image` upright into a new bitmap of rect's size. Returns a null
    // image when the bitmap cannot be made, with the reason in `error` when
    // there is one; `warning` says what was passed over (a damaged profile).
    static QImage drawBitmap(const QRectF& rect, kalvio::DecodedImage image, int orientation,
                             bool debug, QString* warning = nullptr, QString* error = nullptr);

    // The fallback of drawBitmap: `picture` drawn smoothly into a new
    // transparent bitmap of width x height, through `upright` when
    // applyTransform (the picture as decoded), as it is otherwise (already
    // turned). Null when the bitmap cannot be made.
    static QImage drawUpright(const QImage& picture, const QTransform& upright, int width,
                              int height, bool applyTransform);

    // `picture` turned upright for EXIF orientation o (1..8) by exact pixel
    // moves; the same picture for 1. Null when memory runs out.
    static QImage upright(const QImage& picture, int orientation);

    // Puts a picture with transparency onto white, in place: what a JPEG of
    // it and the compare view show (a JPEG has no transparency, and its colour
    // channels alone would give black). Anything else stays as it is.
    static void flattenOntoWhite(QImage& bitmap);

    // A copy of `bitmap` no larger than kPreviewEdge on its longer side, for the
    // compare view: it never shares pixels with the bitmap.
    static constexpr int kPreviewEdge = 2048;
    static QImage previewOf(const QImage& bitmap);

    // The picture of the file at `path` in sRGB, turned upright by its
    // orientation: how a viewer shows an output (ours carry no orientation; a
    // kept copy is turned like its source). Null when it cannot be decoded.
    static QImage decodeUpright(const std::filesystem::path& path);

    // Opens, decodes and draws `path`.
    static RenderResult render(const std::filesystem::path& path, bool debug);
};

} // namespace kalvio
