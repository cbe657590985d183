// SPDX-License-Identifier: GPL-3.0-or-later
// The pixels of image 0 of a source file as they are stored, before any turn
// by the EXIF orientation and before any colour conversion.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>

namespace kalvio
{

// Every decoder says "is incomplete" in its error for a file that ends before
// its picture does (cut short by a copy or a download), so that callers can
// mark such photos as incomplete rather than merely unreadable.
inline bool isIncompleteFileError(const QString& error)
{
    return error.contains(QLatin1String("is incomplete"));
}

// The colour model of the stored samples.
enum class ColorModel { None, Gray, RGB, CMYK };

// Alpha arrangements, numbered as the system's image reader numbers them.
inline constexpr int kAlphaNone = 0;
inline constexpr int kAlphaPremultipliedLast = 1;
inline constexpr int kAlphaLast = 3;

// Sources with more pixels than this are refused before they are decoded: at
// 8 bytes per pixel for 16-bit RGBA that is already 1.6 GB, and a header that
// claims more is far more likely a decompression bomb than a photo.
inline constexpr std::int64_t kMaxSourcePixels = 200'000'000;

// A plain value; copies share the pixels (QImage is implicitly shared).
//
// `image` holds the stored samples:
// - RGB: Format_RGB32 / Format_ARGB32 (8 bit) or Format_RGBX64 / Format_RGBA64
//   (16 bit), alpha not premultiplied; other Qt formats (indexed, mono) can
//   appear for GIF and BMP.
// - Gray: Format_Grayscale8 or Format_Grayscale16.
// - CMYK: Format_RGBA8888 whose four bytes per pixel are C, M, Y, K with 0 =
//   no ink (Adobe's inverted storage already undone). This is not a picture
//   Qt can draw: pass it through ColorConverter first.
struct DecodedImage {
    QImage image;
    int width = 0;
    int height = 0;
    int alphaInfo = kAlphaNone;
    ColorModel model = ColorModel::None;
    int components = 0;    // colour components without alpha: 1, 3 or 4
    QByteArray iccProfile; // the embedded profile, empty when the file has none
    // What was wrong with a file that still decoded (damaged data the decoder
    // got past); empty for a clean decode.
    QString warning;
};

} // namespace kalvio
