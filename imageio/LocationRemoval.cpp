// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/ExifProperties.h"

#include "imageio/ExifInternal.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QRegularExpression>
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
    for (const char* prefix :
         {"Xmp.exif.GPS", "Xmp.photoshop.City", "Xmp.photoshop.State", "Xmp.photoshop.Country",
          "Xmp.iptc.Location", "Xmp.iptc.CountryCode", "Xmp.iptcExt.LocationCreated",
          "Xmp.iptcExt.LocationShown", "Xmp.dc.coverage"}) {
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

// XMP properties that name a place, as any XMP text writes them
// ("prefix:Name" as an element or an attribute), whatever the prefix.
bool xmpTextNamesAPlace(const QByteArray& text)
{
    static const QRegularExpression place(QStringLiteral(
        "[A-Za-z][-A-Za-z0-9_.]*:(GPS[A-Za-z]*|City|State|Country|CountryCode|CountryName|"
        "Sublocation|Location|LocationCreated|LocationShown|coverage)[\\s=>/]"));
    return place.match(QString::fromLatin1(text)).hasMatch();
}

constexpr char kExtendedXmp[] = "http://ns.adobe.com/xmp/extension/";
constexpr int kExtendedXmpHeader = int(sizeof kExtendedXmp) + 32 + 4 + 4; // GUID, length, offset

// A JPEG's marker segments before its image data: (offset, length with the
// marker) of each APP1 segment holding Extended XMP, and its text.
struct ExtendedXmp {
    QList<QPair<qsizetype, qsizetype>> segments;
    QByteArray text; // the chunks in the order of their offsets
};

ExtendedXmp extendedXmpOf(const QByteArray& jpeg)
{
    ExtendedXmp found;
    QMap<quint32, QByteArray> chunks;
    if (jpeg.size() < 4 || uchar(jpeg[0]) != 0xFF || uchar(jpeg[1]) != 0xD8) {
        return found;
    }
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF) {
        const uchar marker = uchar(jpeg[at + 1]);
        if (marker == 0xDA || marker == 0xD9) {
            break; // the image data: no metadata after it that readers look at
        }
        const qsizetype length = (qsizetype(uchar(jpeg[at + 2])) << 8) | uchar(jpeg[at + 3]);
        if (length < 2 || at + 2 + length > jpeg.size()) {
            break;
        }
        const QByteArray payload = jpeg.mid(at + 4, length - 2);
        if (marker == 0xE1 && payload.size() >= kExtendedXmpHeader &&
            payload.startsWith(QByteArray(kExtendedXmp, sizeof kExtendedXmp))) {
            const auto* offsetBytes =
                reinterpret_cast<const uchar*>(payload.constData() + kExtendedXmpHeader - 4);
            const quint32 offset = (quint32(offsetBytes[0]) << 24) |
                                   (quint32(offsetBytes[1]) << 16) |
                                   (quint32(offsetBytes[2]) << 8) | offsetBytes[3];
            chunks.insert(offset, payload.mid(kExtendedXmpHeader));
            found.segments.push_back({at, 2 + length});
        }
        at += 2 + length;
    }
    for (const QByteArray& chunk : chunks) {
        found.text += chunk;
    }
    return found;
}

// Extended XMP (JPEG only) carries the XMP that did not fit the main packet,
// split across segments that exiv2 passes through untouched: when its text
// names a place, all of it goes. True when something was removed.
bool removeExtendedXmpWithAPlace(QByteArray& jpeg)
{
    const ExtendedXmp extended = extendedXmpOf(jpeg);
    if (extended.segments.isEmpty() || !xmpTextNamesAPlace(extended.text)) {
        return false;
    }
    for (auto it = extended.segments.crbegin(); it != extended.segments.crend(); ++it) {
        jpeg.remove(it->first, it->second);
    }
    return true;
}

// The thumbnail in IFD1 is a JPEG of its own and may carry its own EXIF and
// XMP, with a location that no tag of the photo shows.
bool thumbnailTellsAPlace(const Exiv2::ExifData& exif);

// Whether anything in the image file `bytes` still says where it was taken:
// a location field exiv2 reads (in the file or its thumbnail), or XMP text
// naming one anywhere in the file (formats whose XMP exiv2 does not read,
// Extended XMP).
bool tellsAPlace(const QByteArray& bytes)
{
    if (xmpTextNamesAPlace(bytes) || xmpTextNamesAPlace(extendedXmpOf(bytes).text)) {
        return true;
    }
    try {
        auto image = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte*>(bytes.constData()), long(bytes.size()));
        image->readMetadata();
        for (const auto& datum : image->exifData()) {
            if (isLocation(datum)) {
                return true;
            }
        }
        for (const auto& datum : image->xmpData()) {
            if (isLocation(datum)) {
                return true;
            }
        }
        for (const auto& datum : image->iptcData()) {
            if (isLocation(datum)) {
                return true;
            }
        }
        return thumbnailTellsAPlace(image->exifData());
    } catch (const std::exception&) {
        return false; // nothing exiv2 reads; the XMP text was looked at above
    }
}

bool thumbnailTellsAPlace(const Exiv2::ExifData& exif)
{
    const Exiv2::ExifThumbC thumbnail(exif);
    const Exiv2::DataBuf data = thumbnail.copy();
    if (data.size_ <= 0) {
        return false;
    }
    return tellsAPlace(QByteArray(reinterpret_cast<const char*>(data.pData_), data.size_));
}

} // namespace

ExifProperties::LocationRemoval ExifProperties::removeLocation(QByteArray& file)
{
    initialiseExiv2();
    QByteArray result = file;
    bool changed = false;
    try {
        auto image = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte*>(result.constData()), long(result.size()));
        image->readMetadata();
        int erased = eraseLocation(image->exifData()) + eraseLocation(image->xmpData()) +
                     eraseLocation(image->iptcData());
        if (thumbnailTellsAPlace(image->exifData())) {
            Exiv2::ExifThumb(image->exifData()).erase();
            ++erased;
        }
        // exiv2 rewrites more than it must (a TIFF shrinks by a tenth):
        // with nothing to remove, nothing is written.
        if (erased != 0) {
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
            result = QByteArray(reinterpret_cast<const char*>(written.pData_), written.size_);
            changed = true;
        }
    } catch (const std::exception&) {
        // Formats exiv2 reads but does not write (HEIF), and what it cannot
        // read at all: no copy can be promised to be free of a location.
        return LocationRemoval::Impossible;
    }
    changed = removeExtendedXmpWithAPlace(result) || changed;
    // Whatever exiv2 did not see or could not write, the copy is looked at
    // once more as a whole: a place left anywhere means no copy.
    if (tellsAPlace(result)) {
        return LocationRemoval::Impossible;
    }
    if (!changed) {
        return LocationRemoval::NoneThere;
    }
    file = result;
    return LocationRemoval::Removed;
}

namespace
{

// The JPEG marker segments before the picture data, as (marker, payload).
QList<std::pair<uchar, QByteArray>> jpegSegments(const QByteArray& file)
{
    QList<std::pair<uchar, QByteArray>> segments;
    if (file.size() < 4 || uchar(file[0]) != 0xFF || uchar(file[1]) != 0xD8) {
        return segments;
    }
    qsizetype at = 2;
    while (at + 4 <= file.size() && uchar(file[at]) == 0xFF) {
        const uchar marker = uchar(file[at + 1]);
        if (marker == 0xDA || marker == 0xD9) {
            break; // the picture data begins
        }
        const qsizetype length = (qsizetype(uchar(file[at + 2])) << 8) | uchar(file[at + 3]);
        if (length < 2 || at + 2 + length > file.size()) {
            break;
        }
        segments.push_back({marker, file.mid(at + 4, length - 2)});
        at += 2 + length;
    }
    return segments;
}

} // namespace

bool ExifProperties::mayStillTellLocation(const QByteArray& file)
{
    // Keys by meaning, in any spelling a writer chose (XMP, IPTC, maker text).
    static const char* const kLocationWords[] = {
        "latitude",     "longitude",       "gpscoordinates", "gpsposition",
        "shotlocation", "locationcreated", "locationshown",
    };
    const QByteArray lower = file.toLower();
    for (const char* word : kLocationWords) {
        if (lower.contains(word)) {
            return true;
        }
    }
    // HEIF and AVIF keep EXIF as items exiv2 does not always find; one there
    // may hold GPS in binary form that no text search sees.
    if (file.size() >= 12 && file.mid(4, 4) == "ftyp" && file.contains("Exif")) {
        return true;
    }
    int exifBlocks = 0;
    for (const auto& [marker, payload] : jpegSegments(file)) {
        if (marker == 0xE1 && payload.startsWith(QByteArray("Exif\0", 5))) {
            ++exifBlocks;
            if (payload.size() < 6 || payload[5] != '\0') {
                return true; // a header exiv2 does not take as EXIF
            }
        }
        if (marker == 0xE2 && payload.startsWith(QByteArray("MPF\0", 4))) {
            return true; // more pictures in the file, each with EXIF of its own
        }
    }
    return exifBlocks > 1;
}

} // namespace kalvio
