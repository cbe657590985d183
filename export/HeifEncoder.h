// SPDX-License-Identifier: GPL-3.0-or-later
// Encodes one picture as a HEIF file (HEVC through libheif and x265) with an
// EXIF block, into memory.
//
// Threads: stateless; any thread may call, separate calls may run at once.
// An encode of a 12 MP picture takes a few seconds, so keep it off the main
// thread.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace kalvio
{

class HeifEncoder
{
public:
    // x265's speed preset. Its default ("medium") takes about 12 s for 12 MP
    // on two cores, "fast" about 7 s, "superfast" about 5 s; "ultrafast" about
    // 2 s (4 s for 22 MP), and its file came out only 2 % larger than
    // "superfast"'s on a 12 MP phone photo, so the user waits seconds, not tens.
    static constexpr const char* kX265Preset = "ultrafast";

    // The HEIF file of `picture` (any QImage format; sRGB assumed), keeping an
    // alpha channel when any pixel is not opaque, with `exif` (a TIFF-structured
    // block, optionally preceded by "Exif\0\0"; may be empty) attached. Empty,
    // with the reason in *error, when the picture is null or encoding fails.
    static QByteArray encode(const QImage& picture, const QByteArray& exif, QString* error);

    // Whether any pixel of `picture` is less than fully opaque.
    static bool hasTransparency(const QImage& picture);
};

} // namespace kalvio
