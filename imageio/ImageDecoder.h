// SPDX-License-Identifier: GPL-3.0-or-later
// One decoder per file format family, used by ImageSource only. A decoder is
// made for one file and used by one thread at a time.
#pragma once

#include "imageio/DecodedImage.h"

#include <QByteArray>
#include <QSize>
#include <QString>

namespace kalvio
{

// What a decoder learns from the file's header without decoding its pixels.
struct ImageHeader {
    QSize size;                          // stored pixel size of image 0
    ColorModel model = ColorModel::None; // as far as the header tells
    int bitsPerSample = 8;
    bool hasAlpha = false;
    QByteArray iccProfile; // when the decoder itself reads it
    int orientation = 0;   // 0 = the EXIF data decides
    int frames = 1;        // more for an animation (GIF, WebP, APNG); image 0 is its first
};

class ImageDecoder
{
public:
    virtual ~ImageDecoder();

    // Reads the header; false with a message when the file is not readable as
    // this format at all.
    virtual bool readHeader(ImageHeader& header, QString* error) = 0;
    // Decodes image 0. Called after readHeader succeeded and the pixel count
    // was accepted.
    virtual bool decode(DecodedImage& out, QString* error) = 0;

    // False, with the message, when width x height pixels are more than
    // kMaxSourcePixels or not a positive size.
    static bool checkPixelCount(qint64 width, qint64 height, QString* error);
    // Stores text in *error when error is not null; returns false.
    static bool fail(QString* error, const QString& text);
};

} // namespace kalvio
