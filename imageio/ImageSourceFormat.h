// SPDX-License-Identifier: GPL-3.0-or-later
// Which decoder reads a file: by its first bytes where they are telling, by
// its extension otherwise (camera raw files are TIFF inside). Any thread.
#pragma once

#include <QByteArray>
#include <QString>

namespace kalvio
{

enum class ImageFormatKind { Unknown, Jpeg, Qt, Raw, Heif };

struct ImageFormat {
    ImageFormatKind kind = ImageFormatKind::Unknown;
    QByteArray qtFormat; // the QImageReader format name for kind Qt
    // A TIFF taken for a camera raw by what it holds, not by its name: read
    // as a TIFF after all when LibRaw does not take it.
    bool tiffIfNoRaw = false;
};

class ImageSourceFormat
{
public:
    // head: at least the first 32 bytes of the file (fewer when it is shorter);
    // name: the name the user gave it; readPath: where its bytes can be read
    // (a TIFF is looked into: a camera raw is TIFF-shaped too).
    static ImageFormat detect(const QByteArray& head, const QString& name, const QString& readPath);

    // Whether the TIFF at `readPath` holds a camera's raw picture rather than a
    // plain one: its first image is a reduced-size preview, or further images
    // hang below it (SubIFDs), as DNG, NEF, ARW, CR2 and PEF store them.
    static bool isTiffShapedRaw(const QString& readPath);

private:
    static ImageFormat fromMagic(const QByteArray& head);
    static bool isHeifBrand(const QByteArray& brand);
};

} // namespace kalvio
