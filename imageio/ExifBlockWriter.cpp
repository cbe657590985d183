// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/ExifProperties.h"

#include "imageio/ExifInternal.h"

#include <QSize>
#include <exiv2/exiv2.hpp>
#include <string>

namespace kalvio
{

using exif_internal::kPlaceWords;
using exif_internal::nameHasAny;

namespace
{

// The tags of IFD0 that describe the picture rather than the file's layout;
// everything else there (strips, tiles, sub-IFDs, DNG data) belongs to the
// source file alone.
const char* const kPortableImageTags[] = {
    "Make",
    "Model",
    "Orientation",
    "XResolution",
    "YResolution",
    "ResolutionUnit",
    "Software",
    "DateTime",
    "Artist",
    "Copyright",
    "HostComputer",
    "ImageDescription",
    "YCbCrPositioning",
};

// A maker-note entry exiv2 can write again: its own previews and thumbnails
// are left out (often larger than a whole JPEG segment, or offsets into the
// source file), and so are place names when the location goes.
bool isPortableMakerNote(const Exiv2::Exifdatum& datum, const ExifProperties::BlockOptions& options)
{
    const std::string group = datum.groupName();
    const std::string tag = datum.tagName();
    if (nameHasAny(group, {"Preview", "Thumbnail"}) || nameHasAny(tag, {"Preview", "Thumbnail"})) {
        return false;
    }
    return !options.removeLocation || !nameHasAny(tag, kPlaceWords);
}

bool isPortable(const Exiv2::Exifdatum& datum, const ExifProperties::BlockOptions& options)
{
    const std::string group = datum.groupName();
    if (group == "GPSInfo") {
        return !options.removeLocation;
    }
    if (group == "Photo" || group == "Iop") {
        // The note as one opaque value: exiv2 cannot move what it does not
        // understand, its offsets would point into the source.
        return datum.key() != "Exif.Photo.MakerNote";
    }
    if (group == "Image") {
        const std::string tag = datum.tagName();
        for (const char* keep : kPortableImageTags) {
            if (tag == keep) {
                return true;
            }
        }
        return false;
    }
    // "MakerNote" holds where the note was and its byte order, exiv2's own
    // bookkeeping of the source.
    if (options.keepMakerNotes && group != "MakerNote" && Exiv2::ExifTags::isMakerGroup(group)) {
        return isPortableMakerNote(datum, options);
    }
    return false; // thumbnails, sub-images, maker notes
}

void setIfPresent(Exiv2::ExifData& data, const char* key, const Exiv2::Value& value)
{
    const auto it = data.findKey(Exiv2::ExifKey(key));
    if (it != data.end()) {
        it->setValue(&value);
    }
}

QByteArray encodeBlock(const Exiv2::ExifData& source, const ExifProperties::BlockOptions& options)
{
    Exiv2::ExifData data;
    for (const Exiv2::Exifdatum& datum : source) {
        if (isPortable(datum, options)) {
            data.add(datum);
        }
    }
    if (data.empty()) {
        return {};
    }
    if (options.uprightOrientation) {
        setIfPresent(data, "Exif.Image.Orientation", Exiv2::UShortValue(1));
    }
    if (options.srgbPixels) {
        setIfPresent(data, "Exif.Photo.ColorSpace", Exiv2::UShortValue(1));
        Exiv2::AsciiValue r98;
        r98.read("R98");
        setIfPresent(data, "Exif.Iop.InteroperabilityIndex", r98);
    }
    if (options.pixelSize.isValid()) {
        setIfPresent(data, "Exif.Photo.PixelXDimension",
                     Exiv2::ULongValue(uint32_t(options.pixelSize.width())));
        setIfPresent(data, "Exif.Photo.PixelYDimension",
                     Exiv2::ULongValue(uint32_t(options.pixelSize.height())));
    }
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, data);
    return QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size()));
}

} // namespace

QByteArray ExifProperties::exifBlock(bool uprightOrientation) const
{
    BlockOptions options;
    options.uprightOrientation = uprightOrientation;
    return exifBlock(options);
}

QByteArray ExifProperties::exifBlock(const BlockOptions& options) const
{
    if (mImpl->exif.empty()) {
        return {};
    }
    try {
        return encodeBlock(mImpl->exif, options);
    } catch (const std::exception&) {
    }
    if (!options.keepMakerNotes) {
        return {};
    }
    // A maker note exiv2 fails to write costs only the note.
    BlockOptions withoutNotes = options;
    withoutNotes.keepMakerNotes = false;
    try {
        return encodeBlock(mImpl->exif, withoutNotes);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace kalvio
