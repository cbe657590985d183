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
};

class ImageSourceFormat
{
public:
    // head: at least the first 32 bytes of the file (fewer when it is shorter).
    static ImageFormat detect(const QByteArray& head, const QString& path);

private:
    static ImageFormat fromMagic(const QByteArray& head);
    static bool isHeifBrand(const QByteArray& brand);
};

} // namespace kalvio
