// SPDX-License-Identifier: GPL-3.0-or-later
// Camera raw files through LibRaw (the thread-safe libraw_r): demosaicked with
// the camera's white balance into 8-bit sRGB, left unturned (the orientation
// stays in the properties). Used by ImageSource on its caller's thread.
#pragma once

#include "imageio/ImageDecoder.h"

#include <QImage>

#include <memory>

namespace kalvio
{

class RawDecoder : public ImageDecoder
{
public:
    explicit RawDecoder(const QString& path);
    ~RawDecoder() override;

    bool readHeader(ImageHeader& header, QString* error) override;
    bool decode(DecodedImage& out, QString* error) override;

    // LibRaw's flip code (0, 3, 5, 6) as an EXIF orientation; 0 when unknown.
    static int orientationFromFlip(int flip);
    // Whether a developed raw is no picture at all: one colour, or, when
    // LibRaw could not read all of its data, one colour give or take a few
    // levels nearly everywhere.
    static bool holdsNoPicture(const QImage& image, int dataErrors);

private:
    bool openFile(QString* error);
    bool develop(QImage& image, QString* error);

    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

} // namespace kalvio
