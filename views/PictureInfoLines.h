// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the picture information strip, built from an image properties
// dictionary (keys under the image reader's names: "{Exif}", "{ExifAux}",
// "{TIFF}", "PixelWidth", ...): line 1 the exposure, line 2 camera and lens,
// line 3 the pixel size, and short forms of lines 1 and 2 for a narrow strip.
// Pure computation apart from the label lookup; any thread.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <cstdint>

namespace kalvio
{

namespace PropertyKey
{
inline constexpr char kPixelWidth[] = "PixelWidth";
inline constexpr char kPixelHeight[] = "PixelHeight";
inline constexpr char kTiffDictionary[] = "{TIFF}";
inline constexpr char kTiffModel[] = "Model";
inline constexpr char kExifDictionary[] = "{Exif}";
inline constexpr char kExifIsoSpeedRatings[] = "ISOSpeedRatings";
inline constexpr char kExifFNumber[] = "FNumber";
inline constexpr char kExifExposureTime[] = "ExposureTime";
inline constexpr char kExifExposureBiasValue[] = "ExposureBiasValue";
inline constexpr char kExifFocalLength[] = "FocalLength";
inline constexpr char kExifMaxApertureValue[] = "MaxApertureValue";
inline constexpr char kExifFocalLenIn35mmFilm[] = "FocalLenIn35mmFilm";
inline constexpr char kExifAuxDictionary[] = "{ExifAux}";
inline constexpr char kExifAuxLensModel[] = "LensModel";
inline constexpr char kExifAuxLensInfo[] = "LensInfo";
} // namespace PropertyKey

struct PictureInfoLines {
    QString line1;
    QString line2;
    QString line3;
    QString line1short;
    QString line2short;

    static PictureInfoLines build(const QVariantMap& metadata);

    // The fraction nearest `value` whose denominator stays within
    // `maxDenominator`, as "numerator/denominator" (continued fractions). A
    // value that is not finite, or whose terms would overflow, gives the last
    // fraction reached ("0/1" at the start).
    static QString rational(double value, std::int64_t maxDenominator);

    // A value as the lines print it: integral numbers without a decimal
    // point, fractions in their shortest form, texts as they are.
    static QString numberText(const QVariant& value);
    // At most a tenth, as lens and focal figures are read: 1.54 -> "1.5",
    // 6.0 -> "6" (the locale's decimal sign).
    static QString shortNumber(double value);
    // An exposure compensation as cameras show it: "-1/3 EV", "+1 2/3 EV",
    // "+1/2 EV", "-0.7 EV" for other steps; empty for none.
    static QString exposureSteps(double ev);
    // The f-number an APEX aperture value stands for, as lenses mark it:
    // 3.0 -> "2.8", 4.97 -> "5.6".
    static QString apertureFromApex(double apex);
};

} // namespace kalvio
