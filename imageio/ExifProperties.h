// SPDX-License-Identifier: GPL-3.0-or-later
// The file's EXIF, TIFF, GPS and lens metadata read with exiv2, as the groups
// of the properties dictionary ("{TIFF}", "{Exif}", "{ExifAux}", "{GPS}"),
// keyed by the names the image reader of the system uses. This is the one
// class that talks to exiv2: its exceptions end here, its types never leave.
//
// One object per file; an object is used by one thread at a time, separate
// objects may be used on different threads at once.
#pragma once

#include <QByteArray>
#include <QSize>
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

    struct BlockOptions {
        // The orientation tag says 1, for pixels that were already turned.
        bool uprightOrientation = true;
        // Maker notes of the makes exiv2 understands stay, written anew by
        // exiv2 (their own previews and thumbnails left out); notes it cannot
        // take apart are dropped, since their internal offsets would point
        // into the source file.
        bool keepMakerNotes = false;
        // Without the GPS data (the whole GPS IFD and its pointer) and the
        // place names some maker notes hold.
        bool removeLocation = false;
        // The colour space tags say sRGB, for pixels converted to it.
        bool srgbPixels = false;
        // When valid, the pixel dimension tags (where present) give this size.
        QSize pixelSize;
    };
    // exifBlock(bool) with more choices.
    QByteArray exifBlock(const BlockOptions& options) const;

    enum class LocationRemoval {
        NoneThere, // nothing to remove; the bytes are untouched
        Removed,   // the bytes are the file without its location
        Impossible // exiv2 cannot rewrite this file (or read it); untouched
    };
    // For a copy of a photo that must not tell where it was taken: `file`,
    // the bytes of an image file, without its EXIF GPS data (and the pointer
    // to it), the place names of its maker notes, and the place fields of its
    // XMP and IPTC. Everything else, pixels included, stays as exiv2 writes it.
    static LocationRemoval removeLocation(QByteArray& file);

    // Whether `file` (the bytes of an image file, after removeLocation) may
    // still say where it was taken in a place exiv2 does not clean: a
    // location key of any spelling (drone makers' XMP, "shotLocation", a
    // coordinates field), a second EXIF block or one under an odd header, a
    // second picture inside the file (MPF) with EXIF of its own, or an EXIF
    // item in a HEIF or AVIF file. A copy that cannot be proven clean is not
    // to be kept.
    static bool mayStillTellLocation(const QByteArray& file);

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

} // namespace kalvio
