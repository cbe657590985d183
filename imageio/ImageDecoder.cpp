// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/ImageDecoder.h"

namespace kalvio
{

// Holds the size check and the error helper that decoders share; fail returns false so that a
// caller can store its message and leave in one statement.
ImageDecoder::~ImageDecoder() = default;

bool ImageDecoder::checkPixelCount(qint64 width, qint64 height, QString* error)
{
    if (width <= 0 || height <= 0) {
        return fail(error,
                    QStringLiteral("the image has no pixels (%1 x %2)").arg(width).arg(height));
    }
    // The product is 64-bit: 70000 x 70000 is 4.9 billion, too much for an int. Two negative
    // sides, whose product would be positive, were turned away above.
    const qint64 pixels = width * height;
    if (pixels > kMaxSourcePixels) {
        return fail(error, QStringLiteral("the image is %1 x %2 pixels (%3 megapixels), more than "
                                          "the %4 megapixels Kalvio decodes")
                               .arg(width)
                               .arg(height)
                               .arg(double(pixels) / 1e6, 0, 'f', 1)
                               .arg(kMaxSourcePixels / 1'000'000));
    }
    return true;
}

bool ImageDecoder::fail(QString* error, const QString& text)
{
    if (error != nullptr) {
        *error = text;
    }
    return false;
}

} // namespace kalvio
