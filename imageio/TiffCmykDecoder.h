// SPDX-License-Identifier: GPL-3.0-or-later
// CMYK TIFF files through libtiff, so that their samples reach the colour
// converter with their ICC profile (Qt turns CMYK into RGB by the plain ink
// formula and drops the profile). Other TIFFs stay with QtImageDecoder.
//
// Handles one image of four 8- or 16-bit samples per pixel (ink set CMYK),
// interleaved, in strips or tiles; 16-bit samples come down to 8.
#pragma once

#include "imageio/ImageDecoder.h"

namespace kalvio
{

class TiffCmykDecoder : public ImageDecoder
{
public:
    explicit TiffCmykDecoder(const QString& path);
    ~TiffCmykDecoder() override;

    // Whether the TIFF at `path` is one this decoder reads.
    static bool handles(const QString& path);

    bool readHeader(ImageHeader& header, QString* error) override;
    bool decode(DecodedImage& out, QString* error) override;

private:
    QString mPath;
    ImageHeader mHeader;
};

} // namespace kalvio
