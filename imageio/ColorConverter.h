// SPDX-License-Identifier: GPL-3.0-or-later
// Turns decoded pixels into sRGB through their ICC profile, so that a picture
// written without a profile looks as the source did in any viewer.
//
// Matrix RGB profiles (Adobe RGB, Display P3, ...) go through QColorSpace;
// CMYK, grey and table-based profiles through Little CMS (relative
// colorimetric with black point compensation). No profile, or one that does
// not describe the stored samples (a grey profile on RGB data), counts as
// sRGB; CMYK without a profile is converted by the plain ink formula.
//
// Any thread, any number of threads at once. The last few Little CMS
// transforms are kept for the next photos with the same profile.
#pragma once

#include "imageio/DecodedImage.h"

#include <QString>

namespace kalvio
{

class ColorConverter
{
public:
    // The picture in sRGB: colorSpace() is QColorSpace::SRgb, the format
    // Format_RGB32 / Format_ARGB32 for 8-bit sources and Format_RGBX64 /
    // Format_RGBA64 for 16-bit ones, alpha NOT premultiplied. Pass the image
    // with std::move: the conversion then happens in its own memory where the
    // formats allow, so the peak stays at one copy of the picture. A null
    // image, with the message, when the conversion fails. A profile that
    // cannot be applied (a damaged one) does not fail the photo: its colours
    // are read as a photo without a profile's are, and `warning` says so.
    static QImage toSrgb(DecodedImage decoded, QString* error, QString* warning = nullptr);

private:
    static QImage rgbToSrgb(QImage image, const QByteArray& icc, QString* error, QString* warning);
    static QImage grayToSrgb(QImage image, const QByteArray& icc, QString* error, QString* warning);
    static QImage cmykToSrgb(QImage image, const QByteArray& icc, QString* error, QString* warning);
    static QImage naiveCmykToRgb(QImage image);
    static QImage tagged(QImage image);
};

} // namespace kalvio
