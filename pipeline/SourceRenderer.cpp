// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/SourceRenderer.h"

#include "imageio/ColorConverter.h"
#include "imageio/ImageSource.h"
#include "platform/SystemLog.h"

#include <QColorSpace>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kalvio
{

using kalvio::ColorModel;
using kalvio::DecodedImage;

// Turns a photo file into an upright sRGB bitmap. render opens and decodes the file, reads the
// EXIF orientation from its properties, sizes the target rectangle and lets drawBitmap convert the
// colours and turn the pixels. Each turn starts as an affine map with y upwards and goes through
// toQtTransform, which needs the heights of both the source and the target. decodeUpright takes a
// shorter way through upright, without a rectangle or a fallback draw, and shows failure only as a
// null image.
int SourceRenderer::orientation(const QVariantMap* properties)
{
    if (properties == nullptr) {
        return 1;
    }
    bool ok = false;
    // A missing key yields an invalid QVariant, for which toInt clears ok just as for text that is
    // no number, so both end as 1; so does a value such as 9.
    const int value = properties->value(QStringLiteral("Orientation")).toInt(&ok);
    return ok && value >= 1 && value <= 8 ? value : 1;
}

// Each case is a mirror or quarter turn plus the shift that brings the result back to the origin.
// Case 6 on a 4 x 3 picture is X = y, Y = 4 - x, so the edge of 4 becomes the height; cases 5 to 8
// all exchange the axes this way.
OrientationTransform SourceRenderer::orientationTransform(float width, float height,
                                                          int orientation)
{
    const double w = width;
    const double h = height;
    switch (orientation) {
    case 2:
        return {-1, 0, 0, 1, w, 0};
    case 3:
        return {-1, 0, 0, -1, w, h};
    case 4:
        return {1, 0, 0, -1, 0, h};
    case 5:
        return {0, -1, -1, 0, h, w};
    case 6:
        return {0, -1, 1, 0, 0, w};
    case 7:
        return {0, 1, 1, 0, 0, 0};
    case 8:
        return {0, 1, -1, 0, h, 0};
    default:
        return {1, 0, 0, 1, 0, 0};
    }
}

QRectF SourceRenderer::bitmapRect(const QRectF& rect, bool /*isResizing*/, int /*resizeType*/,
                                  double resizeWidth, double resizeHeight, double orientation)
{
    // Orientations above 4 exchange the sides: a 4 x 3 image with orientation 6 needs a 3 x 4
    // bitmap.
    if (orientation > 4) {
        std::swap(resizeWidth, resizeHeight);
    }
    return {rect.topLeft(), QSizeF(resizeWidth, resizeHeight)};
}

QTransform SourceRenderer::toQtTransform(const OrientationTransform& t, double imageHeight,
                                         double bitmapHeight)
{
    // Image pixel (u, v) with v downwards is (u, h - v) in the upward system;
    // the bitmap's upward Y becomes H - Y.
    const double h = imageHeight;
    const double H = bitmapHeight;
    // With y = h - v, X is a u - c v + c h + tx, and H - Y is -b u + d v + H - d h - ty;
    // QTransform takes both factors of u first. For orientation 6 on 4 x 3, H is 4 and the result
    // is (0, 1, -1, 0, 3, 0), so the corner (0, 0) goes to (3, 0), the top right.
    return QTransform(t.a, -t.b, -t.c, t.d, t.c * h + t.tx, H - t.d * h - t.ty);
}

namespace
{

// Only writes to the log: drawBitmap carries on, and ColorConverter::toSrgb decides whether the
// image can be used.
void logColourModel(const DecodedImage& image)
{
    switch (image.model) {
    case ColorModel::RGB:
        return;
    case ColorModel::CMYK:
        systemLog(QStringLiteral("CMYK ColorSpaceModel is not supported, only RGB"));
        return;
    case ColorModel::None:
    case ColorModel::Gray:
        systemLog(QStringLiteral("ColorSpaceModel is not supported, only RGB"));
        return;
    }
}

} // namespace

QImage SourceRenderer::drawBitmap(const QRectF& rect, DecodedImage image, int orientation,
                                  bool /*debug*/, QString* warning, QString* error)
{
    logColourModel(image);
    const auto width = static_cast<int>(static_cast<unsigned>(rect.width()));
    const auto height = static_cast<int>(static_cast<unsigned>(rect.height()));
    // Every source is converted to sRGB through its own profile: the JPEG is
    // written without one, and viewers take untagged JPEGs as sRGB.
    QString reason;
    QImage bitmap = kalvio::ColorConverter::toSrgb(std::move(image), &reason, warning);
    if (bitmap.isNull() || width <= 0 || height <= 0) {
        // When only the size is at fault, reason may be empty; render then reports the failure
        // without a detail.
        if (error != nullptr) {
            *error = reason;
        }
        return {};
    }
    const OrientationTransform t = orientationTransform(
        static_cast<float>(bitmap.width()), static_cast<float>(bitmap.height()), orientation);
    const QTransform upright = toQtTransform(t, bitmap.height(), height);
    // Premultiplied in place (no second copy of the photo), then turned. The
    // eight orientations are quarter turns and mirrors that move whole pixels,
    // so the exact pixel moves of QImage give what a smooth draw through the
    // same transform gives, without resampling and many times faster.
    bitmap.convertTo(QImage::Format_RGBA8888_Premultiplied);
    // transformed() makes up for the translation itself and sizes its result to fit, so the shift
    // in upright counts only for drawUpright. After the move only turned holds the picture.
    QImage turned = upright.isIdentity() ? std::move(bitmap)
                                         : bitmap.transformed(upright, Qt::FastTransformation);
    if (turned.isNull() || turned.width() != width || turned.height() != height) {
        // The file's stated size disagrees with its pixels (or memory ran
        // out): once more as a plain draw into a bitmap of the stated size.
        systemLog(QStringLiteral("CGBitmapContextCreate fall back to"));
        // When turning failed, the unturned bitmap is drawn through the transform. When only the
        // size differs, the pixels are upright already, and applying the transform again would
        // turn them twice.
        turned =
            drawUpright(turned.isNull() ? bitmap : turned, upright, width, height, turned.isNull());
        if (turned.isNull()) {
            return {};
        }
    }
    // This only labels the pixels, which toSrgb has already converted; no colour is recalculated.
    turned.setColorSpace(QColorSpace::SRgb);
    return turned;
}

QImage SourceRenderer::drawUpright(const QImage& picture, const QTransform& upright, int width,
                                   int height, bool applyTransform)
{
    if (picture.isNull()) {
        return {};
    }
    QImage bitmap(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (bitmap.isNull()) {
        return {};
    }
    // A new QImage has undefined pixels, and a picture smaller than the bitmap leaves some of them
    // uncovered.
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (applyTransform) {
        painter.setTransform(upright);
    }
    painter.drawImage(QPointF(0, 0), picture);
    painter.end();
    return bitmap;
}

QImage SourceRenderer::upright(const QImage& picture, int orientation)
{
    if (orientation <= 1 || orientation > 8 || picture.isNull()) {
        return picture;
    }
    const OrientationTransform t = orientationTransform(
        static_cast<float>(picture.width()), static_cast<float>(picture.height()), orientation);
    // The height after turning, as toQtTransform expects it: 4 for a 4 x 3 picture with
    // orientation 6.
    const int height = orientation <= 4 ? picture.height() : picture.width();
    return picture.transformed(toQtTransform(t, picture.height(), height), Qt::FastTransformation);
}

// On premultiplied pixels each channel gains the white that shows through,
// (255 - alpha).
void SourceRenderer::flattenOntoWhite(QImage& bitmap)
{
    if (!bitmap.hasAlphaChannel()) {
        return;
    }
    if (bitmap.format() != QImage::Format_RGBA8888_Premultiplied) {
        bitmap.convertTo(QImage::Format_RGBA8888_Premultiplied);
    }
    for (int y = 0; y < bitmap.height(); ++y) {
        // scanLine detaches shared pixel data, so other QImage copies of this bitmap keep their
        // transparency.
        uchar* pixel = bitmap.scanLine(y);
        for (int x = 0; x < bitmap.width(); ++x, pixel += 4) {
            // A red of 100 with alpha 128 has 127 showing through and becomes 227; a fully
            // transparent black pixel becomes white. The limit of 255 keeps a channel larger than
            // its alpha from wrapping in the uchar.
            const int through = 255 - pixel[3];
            if (through != 0) {
                pixel[0] = uchar(std::min(255, pixel[0] + through));
                pixel[1] = uchar(std::min(255, pixel[1] + through));
                pixel[2] = uchar(std::min(255, pixel[2] + through));
                pixel[3] = 255;
            }
        }
    }
}

QImage SourceRenderer::previewOf(const QImage& bitmap)
{
    if (bitmap.width() <= kPreviewEdge && bitmap.height() <= kPreviewEdge) {
        QImage copy = bitmap.copy();
        return copy;
    }
    // 6000 x 4000 becomes 2048 x 1365. Pictures that fit have returned above, so nothing is
    // enlarged.
    return bitmap.scaled(kPreviewEdge, kPreviewEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage SourceRenderer::decodeUpright(const std::filesystem::path& path)
{
    QString error;
    std::unique_ptr<kalvio::ImageSource> source = kalvio::ImageSource::open(path, &error);
    DecodedImage decoded;
    if (!source || !source->decode(decoded, &error)) {
        return {};
    }
    const QVariantMap properties = source->properties();
    // A null image from a failed conversion passes through upright unchanged and reaches the
    // caller as the failure.
    return upright(kalvio::ColorConverter::toSrgb(std::move(decoded), &error),
                   orientation(&properties));
}

RenderResult SourceRenderer::render(const std::filesystem::path& path, bool debug)
{
    RenderResult result;
    QString error;
    std::unique_ptr<kalvio::ImageSource> source = kalvio::ImageSource::open(path, &error);
    if (!source) {
        result.error = error;
        return result;
    }
    result.opened = true;
    result.file = source->file();
    DecodedImage image;
    const bool decoded = source->decode(image, &error);
    if (decoded && image.alphaInfo != 0 && debug) {
        systemLog(QStringLiteral("alpha channel %1 \n(kCGImageAlphaNone=%2 = RBGX, "
                                 "kCGImageAlphaNoneSkipLast=%3 = RBGX, \n  "
                                 "kCGImageAlphaLast=%4 =non-premultiplied RGBA)")
                      .arg(image.alphaInfo)
                      .arg(0)
                      .arg(5)
                      .arg(3));
    }
    // Read even when decoding failed, so the caller still gets the metadata of a file that opened.
    result.metadata = source->properties();
    // The header does not always tell: a palette with a transparent entry
    // (PNG tRNS, GIF) or WebP's alpha shows only in the decoded pixels.
    if (decoded && image.alphaInfo != kAlphaNone) {
        result.metadata.insert(QStringLiteral("HasAlpha"), true);
    }
    const int o = orientation(&result.metadata);
    result.rect = bitmapRect(QRectF(0, 0, 0, 0), false, 0, decoded ? image.width : 0,
                             decoded ? image.height : 0, o);
    if (!decoded) {
        result.error = error;
        return result;
    }
    // Taken here because image is moved into drawBitmap below.
    result.warning = image.warning;
    QString colourWarning;
    QString drawError;
    result.bitmap = drawBitmap(result.rect, std::move(image), o, debug, &colourWarning, &drawError);
    if (!colourWarning.isEmpty()) {
        // The "; " is the separator at which shownReason takes a text apart to translate it.
        result.warning = result.warning.isEmpty()
                             ? colourWarning
                             : QStringLiteral("%1; %2").arg(result.warning, colourWarning);
    }
    if (result.bitmap.isNull()) {
        result.error = drawError.isEmpty()
                           ? QStringLiteral("the bitmap could not be made")
                           : QStringLiteral("the bitmap could not be made: %1").arg(drawError);
    }
    return result;
}

} // namespace kalvio
