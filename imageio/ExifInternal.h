// SPDX-License-Identifier: GPL-3.0-or-later
// What the reading, the EXIF block and the location removal of
// ExifProperties share; private to those three files, so that exiv2's types
// stay out of ExifProperties.h.
#pragma once

#include "imageio/ExifProperties.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <exiv2/exiv2.hpp>
#include <initializer_list>
#include <string>

namespace kalvio
{

namespace exif_internal
{

enum class Kind { Int, Double, String, IntList, DoubleList };

// Once per process, before the first use of exiv2 on any thread.
void initialiseExiv2();

inline bool nameHasAny(const std::string& name, std::initializer_list<const char*> words)
{
    for (const char* word : words) {
        if (name.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Maker-note tags named with these hold where the photo was taken.
inline const std::initializer_list<const char*> kPlaceWords = {"GPS",     "Location", "City",
                                                               "Country", "State",    "Landmark"};

} // namespace exif_internal

struct ExifProperties::Impl {
    bool valid = false;
    QString error;
    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;
    QByteArray icc;

    // The readers' helpers, defined with them in ExifProperties.cpp.
    QString xmpText(const char* key) const;
    QVariant exifValue(const char* key, exif_internal::Kind kind) const;
    QVariant lensModel() const;
    QVariant lensInfo() const;
    QVariantMap auxGroup() const;
    QVariantMap gpsGroup() const;
};

} // namespace kalvio
