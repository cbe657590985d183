// SPDX-License-Identifier: GPL-3.0-or-later
// CIELab TIFF files through libtiff and lcms2. Qt reads them through
// libtiff's RGBA interface, which turns Lab (relative to a D50 white) into
// RGB for a D65 display without adapting the white, so every such photo came
// out yellow. Here the samples go from Lab D50 to sRGB with lcms2, whose sRGB
// profile carries the Bradford adaptation.
//
// Handles one image of three 8- or 16-bit samples per pixel (L*, a*, b*, as
// the TIFF CIELab encoding stores them), interleaved, in strips.
#pragma once

#include "imageio/ImageDecoder.h"

namespace kalvio
{

class TiffLabDecoder : public ImageDecoder
{
public:
    explicit TiffLabDecoder(const QString& path) : mPath(path) {}

    // Whether the TIFF at `path` is one this decoder reads.
    static bool handles(const QString& path);

    bool readHeader(ImageHeader& header, QString* error) override;
    bool decode(DecodedImage& out, QString* error) override;

private:
    QString mPath;
};

} // namespace kalvio
