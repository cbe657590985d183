// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ExifProperties.h"

#include "platform/ExifInternal.h"

#include <cstring>
#include <exiv2/exiv2.hpp>
#include <string>

namespace kalvio
{

using exif_internal::initialiseExiv2;
using exif_internal::kPlaceWords;
using exif_internal::nameHasAny;

namespace
{

bool isLocation(const Exiv2::Exifdatum& datum)
{
    const std::string group = datum.groupName();
    return group == "GPSInfo" || datum.key() == "Exif.Image.GPSTag" ||
           (group != "MakerNote" && Exiv2::ExifTags::isMakerGroup(group) &&
            nameHasAny(datum.tagName(), kPlaceWords));
}

// Where the photo was taken, as XMP (with the fields of structures such as
// LocationShown[1]/Iptc4xmpExt:City) and IPTC write it; the creator's
// contact address is not the photo's place and stays.
bool isLocation(const Exiv2::Xmpdatum& datum)
{
    const std::string key = datum.key();
    for (const char* prefix : {"Xmp.exif.GPS", "Xmp.photoshop.City", "Xmp.photoshop.State",
                               "Xmp.photoshop.Country", "Xmp.iptc.Location", "Xmp.iptc.CountryCode",
                               "Xmp.iptcExt.LocationCreated", "Xmp.iptcExt.LocationShown"}) {
        if (key.compare(0, std::strlen(prefix), prefix) == 0) {
            return true;
        }
    }
    return false;
}

bool isLocation(const Exiv2::Iptcdatum& datum)
{
    const std::string key = datum.key();
    for (const char* place : {"Iptc.Application2.City", "Iptc.Application2.SubLocation",
                              "Iptc.Application2.ProvinceState", "Iptc.Application2.CountryCode",
                              "Iptc.Application2.CountryName", "Iptc.Application2.LocationCode",
                              "Iptc.Application2.LocationName"}) {
        if (key == place) {
            return true;
        }
    }
    return false;
}

template <typename Data> int eraseLocation(Data& data)
{
    int erased = 0;
    for (auto it = data.begin(); it != data.end();) {
        if (isLocation(*it)) {
            it = data.erase(it);
            ++erased;
        } else {
            ++it;
        }
    }
    return erased;
}

} // namespace

ExifProperties::LocationRemoval ExifProperties::removeLocation(QByteArray& file)
{
    initialiseExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte*>(file.constData()), long(file.size()));
        image->readMetadata();
        const int erased = eraseLocation(image->exifData()) + eraseLocation(image->xmpData()) +
                           eraseLocation(image->iptcData());
        if (erased == 0) {
            // exiv2 rewrites more than it must (a TIFF shrinks by a tenth):
            // nothing to remove, nothing to write.
            return LocationRemoval::NoneThere;
        }
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        if (io.open() != 0) {
            return LocationRemoval::Impossible;
        }
        io.seek(0, Exiv2::BasicIo::beg);
        const Exiv2::DataBuf written = io.read(long(io.size()));
        io.close();
        if (written.size_ <= 0) {
            return LocationRemoval::Impossible;
        }
        file = QByteArray(reinterpret_cast<const char*>(written.pData_), written.size_);
        return LocationRemoval::Removed;
    } catch (const std::exception&) {
        // Formats exiv2 reads but does not write (HEIF), and what it cannot
        // read at all: no copy can be promised to be free of a location.
        return LocationRemoval::Impossible;
    }
}

} // namespace kalvio
