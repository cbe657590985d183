// SPDX-License-Identifier: GPL-3.0-or-later
// Shared helpers of the view tests: readable failure output for Qt geometry
// and colours, and small images made in code.
#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <ostream>

inline void PrintTo(const QRectF& r, std::ostream* os)
{
    *os << "QRectF(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}

inline void PrintTo(const QSizeF& s, std::ostream* os)
{
    *os << "QSizeF(" << s.width() << ", " << s.height() << ")";
}

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace viewtest
{

// An opaque image whose red channel is the column index (mod 256) and whose
// green channel is `tag`, so that a pixel tells which column of which image
// it came from.
inline QImage columnCodedImage(int width, int height, int tag)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            row[x] = qRgb(x % 256, tag, 40);
        }
    }
    return image;
}

inline QImage solidImage(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The standard 50% gray, allowing for the half step it rounds to.
inline bool isMidGray(QRgb pixel)
{
    const int r = qRed(pixel);
    return (r == 127 || r == 128) && qGreen(pixel) == r && qBlue(pixel) == r &&
           qAlpha(pixel) == 255;
}

inline bool isWhite(QRgb pixel)
{
    return pixel == qRgb(255, 255, 255);
}

} // namespace viewtest
