// SPDX-License-Identifier: GPL-3.0-or-later
// For tests: a JPEG that decodes with libjpeg's "corrupt data" warning, as
// some cameras write them (junk bytes between two marker segments).
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace kalvio::test
{

// `picture` as a JPEG with three junk bytes after its JFIF segment; libjpeg
// reports "Corrupt JPEG data: 3 extraneous bytes before marker 0xdb". Empty
// when the picture cannot be saved as expected.
inline QByteArray jpegWithJunkBeforeAMarker(const QImage& picture)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    if (jpeg.size() < 8 || jpeg.mid(2, 2) != QByteArray("\xFF\xE0", 2)) {
        return {};
    }
    const int afterApp0 = 4 + ((uchar(jpeg[4]) << 8) | uchar(jpeg[5]));
    return jpeg.left(afterApp0) + QByteArray("\x12\x34\x56", 3) + jpeg.mid(afterApp0);
}

} // namespace kalvio::test
