// SPDX-License-Identifier: GPL-3.0-or-later
// Display labels of image property keys, taken from exiv2's tag tables. The
// keys are the names the properties dictionary uses ("FNumber", "LensModel",
// "FocalLenIn35mmFilm", ...). Any thread.
#pragma once

#include <QString>

namespace kalvio
{

class TagLabels
{
public:
    // The label of `key` ("MaxApertureValue" gives "Max Aperture Value"), or
    // an empty text when no tag of that name is known. Never throws.
    static QString label(const QString& key);
};

} // namespace kalvio
