// SPDX-License-Identifier: GPL-3.0-or-later
// PNG, TIFF, WebP, BMP and GIF through QImageReader, stored pixels only (no
// turn by the EXIF orientation). Used by ImageSource on its caller's thread.
#pragma once

#include "imageio/ImageDecoder.h"

#include <QBuffer>
#include <QImageReader>

namespace kalvio
{

class QtImageDecoder : public ImageDecoder
{
public:
    QtImageDecoder(const QString& path, const QByteArray& format);

    bool readHeader(ImageHeader& header, QString* error) override;
    bool decode(DecodedImage& out, QString* error) override;

    // Qt 6 refuses images over 128 MB by default, less than a 50 MP photo in
    // 16-bit RGBA; our own pixel limit is the guard, so Qt's follows it.
    static int allocationLimitMegabytes();

    // Why the PNG at `path` is not to be decoded, when it holds far more
    // compressed picture data than its pixels can need (work without bound
    // for a decoder); empty for any other file.
    static QString pngWorkProblem(const QString& path);
    // The frames an animated PNG says it has (its acTL chunk), else 1.
    static int pngFrames(const QString& path);

    // The bytes of the BMP at `path` with its rows said to be stored bottom
    // up, when they are stored top down (a negative height, which Qt's
    // reader refuses); empty for any other file.
    static QByteArray bottomUpBmp(const QString& path);

private:
    static ColorModel modelOf(QImage::Format format);
    static int bitsOf(QImage::Format format);
    static QImage normalised(QImage image);

    // A top-down BMP is read from here, said to be bottom up, and its
    // picture turned over after.
    QBuffer mFlippedBmp;
    QImageReader mReader;
};

} // namespace kalvio
