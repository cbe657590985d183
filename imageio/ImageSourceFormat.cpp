// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/ImageSourceFormat.h"

#include "imageio/PhotoFormats.h"
#include "imageio/TiffFile.h"

#include <QFileInfo>
#include <QStringList>
#include <cstring>

namespace kalvio
{

namespace
{

bool startsWith(const QByteArray& head, const char* magic, int length, int offset = 0)
{
    return head.size() >= offset + length &&
           std::memcmp(head.constData() + offset, magic, length) == 0;
}

bool isTiffMagic(const QByteArray& head)
{
    // Classic TIFF (42) and BigTIFF (43).
    return startsWith(head, "II*\0", 4) || startsWith(head, "MM\0*", 4) ||
           startsWith(head, "II+\0", 4) || startsWith(head, "MM\0+", 4);
}

// Raw formats with a signature of their own (Minolta, Fuji, Olympus, Panasonic).
bool isRawMagic(const QByteArray& head)
{
    return startsWith(head, "\0MRM", 4) || startsWith(head, "FUJIFILM", 8) ||
           startsWith(head, "IIRO", 4) || startsWith(head, "IIRS", 4) ||
           startsWith(head, "IIU\0", 4);
}

} // namespace

bool ImageSourceFormat::isHeifBrand(const QByteArray& brand)
{
    static const QList<QByteArray> kBrands = {"heic", "heix", "hevc", "hevx", "heim",
                                              "heis", "mif1", "msf1", "avif"};
    return kBrands.contains(brand);
}

ImageFormat ImageSourceFormat::fromMagic(const QByteArray& head)
{
    if (startsWith(head, "\xFF\xD8\xFF", 3)) {
        return {ImageFormatKind::Jpeg, {}};
    }
    if (startsWith(head, "\x89PNG\r\n\x1A\n", 8)) {
        return {ImageFormatKind::Qt, "png"};
    }
    if (startsWith(head, "GIF87a", 6) || startsWith(head, "GIF89a", 6)) {
        return {ImageFormatKind::Qt, "gif"};
    }
    if (startsWith(head, "RIFF", 4) && startsWith(head, "WEBP", 4, 8)) {
        return {ImageFormatKind::Qt, "webp"};
    }
    if (startsWith(head, "BM", 2) && head.size() >= 26) {
        return {ImageFormatKind::Qt, "bmp"};
    }
    if (startsWith(head, "ftyp", 4, 4) && isHeifBrand(head.mid(8, 4))) {
        return {ImageFormatKind::Heif, {}};
    }
    if (isRawMagic(head)) {
        return {ImageFormatKind::Raw, {}};
    }
    return {};
}

bool ImageSourceFormat::isTiffShapedRaw(const QString& readPath)
{
    const TiffPtr tiff = openTiff(readPath);
    if (!tiff) {
        return false;
    }
    uint32_t subfileType = 0;
    uint16_t subIfds = 0;
    uint64_t* offsets = nullptr;
    return (TIFFGetField(tiff.get(), TIFFTAG_SUBFILETYPE, &subfileType) == 1 &&
            (subfileType & FILETYPE_REDUCEDIMAGE) != 0) ||
           (TIFFGetField(tiff.get(), TIFFTAG_SUBIFD, &subIfds, &offsets) == 1 && subIfds > 0);
}

ImageFormat ImageSourceFormat::detect(const QByteArray& head, const QString& name,
                                      const QString& readPath)
{
    // TIFF-based raw files (NEF, DNG, CR2, PEF, ...) share the TIFF signature:
    // the extension, or else what the file holds, tells them from a plain
    // TIFF. A raw read as a TIFF would give its small preview as the photo.
    if (isTiffMagic(head)) {
        if (PhotoFormats::isRawExtension(name)) {
            return {ImageFormatKind::Raw, {}};
        }
        if (isTiffShapedRaw(readPath)) {
            return {ImageFormatKind::Raw, {}, true};
        }
        return {ImageFormatKind::Qt, "tiff"};
    }
    // Canon's CR3 (every Canon camera since 2018) is ISO media, like HEIF.
    if (startsWith(head, "ftyp", 4, 4) && head.mid(8, 4) == "crx ") {
        return {ImageFormatKind::Raw, {}};
    }
    const ImageFormat byContent = fromMagic(head);
    if (byContent.kind != ImageFormatKind::Unknown) {
        return byContent;
    }
    if (PhotoFormats::isRawExtension(name) && head.size() >= 16) {
        return {ImageFormatKind::Raw, {}};
    }
    return {};
}

} // namespace kalvio
