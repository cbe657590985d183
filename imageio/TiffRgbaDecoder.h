// SPDX-License-Identifier: GPL-3.0-or-later
// The TIFFs Qt's reader gets wrong or refuses, through libtiff's own RGBA
// reader: BigTIFF (what stitchers and scanners write past 4 GB of
// addresses), colour planes stored apart (planar configuration 2), tiled
// pictures (tiles may be larger than the picture), and depths other than 8
// and 16 bits (12-bit greyscale is unpacked here). Samples come down to 8
// bits (12-bit greyscale to 16), which is what the JPEG keeps;
// the ICC profile goes on to the colour converter. CMYK and CIELab TIFFs have
// decoders of their own; the plain ones stay with QtImageDecoder.
#pragma once

#include "imageio/ImageDecoder.h"

namespace kalvio
{

class TiffRgbaDecoder : public ImageDecoder
{
public:
    explicit TiffRgbaDecoder(const QString& path) : mPath(path) {}

    // Whether the TIFF at `path` is one Qt would misread and libtiff reads.
    static bool handles(const QString& path);

    bool readHeader(ImageHeader& header, QString* error) override;
    bool decode(DecodedImage& out, QString* error) override;

private:
    QString mPath;
    QByteArray mIccProfile; // as the header found it
};

} // namespace kalvio
