// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/TagLabels.h"

#include <QHash>
#include <exiv2/exiv2.hpp>
#include <string>

namespace kalvio
{

namespace
{

// The properties dictionary keeps a few older short names where exiv2 has
// settled on the names of the current EXIF standard.
QString exiv2TagName(const QString& key)
{
    static const QHash<QString, QString> aliases = {
        {"FocalLenIn35mmFilm", "FocalLengthIn35mmFilm"},
        {"LensInfo", "LensSpecification"},
        {"PixelWidth", "PixelXDimension"},
        {"PixelHeight", "PixelYDimension"},
    };
    return aliases.value(key, key);
}

// Searching the tables directly avoids exiv2's key parser, which answers an
// unknown name with an exception.
QString titleInGroup(const char* group, const std::string& name)
{
    const Exiv2::TagInfo* info = Exiv2::ExifTags::tagList(group);
    for (; info != nullptr && info->tag_ != 0xffff; ++info) {
        if (name == info->name_) {
            return QString::fromUtf8(info->title_);
        }
    }
    return {};
}

} // namespace

QString TagLabels::label(const QString& key)
{
    const std::string name = exiv2TagName(key).toStdString();
    try {
        for (const char* group : {"Photo", "Image", "GPSInfo", "Iop"}) {
            QString title = titleInGroup(group, name);
            if (!title.isEmpty()) {
                return title;
            }
        }
    } catch (const std::exception&) {
        // A table that can't be read leaves the caller to its fallback.
    }
    return {};
}

} // namespace kalvio
