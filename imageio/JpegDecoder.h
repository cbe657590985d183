// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG through libjpeg directly: Qt's reader turns CMYK into RGB by itself
// (without the profile) and only warns about a truncated file, filling the
// missing part with grey. Used by ImageSource on its caller's thread.
#pragma once

#include "imageio/ImageDecoder.h"

#include <QFile>

namespace kalvio
{

class JpegDecoder : public ImageDecoder
{
public:
    explicit JpegDecoder(const QString& path);
    ~JpegDecoder() override;

    bool readHeader(ImageHeader& header, QString* error) override;
    bool decode(DecodedImage& out, QString* error) override;

private:
    bool readFile(QString* error);

    QFile mFile;
    const uchar* mData = nullptr;
    qint64 mSize = 0;
    QByteArray mBuffer; // the file's bytes
};

} // namespace kalvio
