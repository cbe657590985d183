// The file's EXIF, TIFF, GPS and lens metadata read with exiv2, as the groups
// of the properties dictionary ("{TIFF}", "{Exif}", "{ExifAux}", "{GPS}"),
// keyed by the names the image reader of the system uses. This is the one
// class that talks to exiv2: its exceptions end here, its types never leave.
//
// One object per file; an object is used by one thread at a time, separate
// objects may be used on different threads at once.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace kalvio
{

class ExifProperties
{
public:
    // Reads the metadata; never throws. A file exiv2 cannot read gives an
    // object without groups (isValid() false, errorString() says why).
    explicit ExifProperties(const QString& path);
    ~ExifProperties();
    ExifProperties(const ExifProperties&) = delete;
    ExifProperties& operator=(const ExifProperties&) = delete;

    bool isValid() const;
    QString errorString() const;

    // The groups that have at least one value; an empty map when none has.
    // Rationals become doubles, counts and codes ints, texts QStrings, and
    // multi-valued tags QVariantLists of the same types.
    QVariantMap groups() const;
    // The TIFF/EXIF orientation tag (or its XMP copy) when the file has one.
    std::optional<int> orientation() const;
    // The embedded ICC profile as exiv2 found it; empty when there is none.
    QByteArray iccProfile() const;
    // The EXIF block for re-encoding into another file: TIFF structure (byte
    // order mark first, no "Exif\0\0" prefix), with maker notes, thumbnails
    // and the tags that describe the source's own strips and tiles removed,
    // since they would be wrong or corrupt in the new file. With
    // uprightOrientation the orientation tag is set to 1, for pixels that
    // were already turned. Empty when the file has no EXIF data.
    QByteArray exifBlock(bool uprightOrientation) const;

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

} // namespace kalvio
