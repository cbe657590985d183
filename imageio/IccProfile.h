// SPDX-License-Identifier: GPL-3.0-or-later
// What an embedded ICC profile describes, read with Little CMS. Any thread.
#pragma once

#include "imageio/DecodedImage.h"

#include <QByteArray>
#include <QString>

namespace kalvio
{

class IccProfile
{
public:
    explicit IccProfile(const QByteArray& data);

    // The sRGB profile Little CMS builds (version 4, under 1 KB), as bytes to
    // embed in files whose pixels are sRGB. Made once per process.
    static QByteArray srgb();

    bool isValid() const { return mValid; }
    // The colour model of the data the profile describes (None when invalid
    // or neither grey, RGB nor CMYK).
    ColorModel model() const { return mModel; }
    // True for an RGB profile made of three primaries and curves, the kind
    // QColorSpace converts; false for table-based (lookup) profiles.
    bool isMatrixShaper() const { return mMatrixShaper; }
    // The profile's description ("Adobe RGB (1998)", "Display P3", ...).
    QString description() const { return mDescription; }

private:
    bool mValid = false;
    ColorModel mModel = ColorModel::None;
    bool mMatrixShaper = false;
    QString mDescription;
};

} // namespace kalvio
