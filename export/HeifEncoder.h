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

class HeifEncoder
{
public:
    // x265's speed preset. Its default ("medium") takes about 12 s for 12 MP
    // on two cores and "fast" about 7 s; "ultrafast" needs about 2 s, and the
    // file it makes at the encoder's default quality is about a fifth larger
    // than "medium"'s, which a conversion the user waits for can afford.
    static constexpr const char* kX265Preset = "ultrafast";

    // The HEIF file of `picture` (any QImage format; sRGB assumed), keeping an
    // alpha channel when any pixel is not opaque, with `exif` (a TIFF-structured
    // block, optionally preceded by "Exif\0\0"; may be empty) attached. Empty,
    // with the reason in *error, when the picture is null or encoding fails.
    static QByteArray encode(const QImage& picture, const QByteArray& exif, QString* error);

    // Whether any pixel of `picture` is less than fully opaque.
    static bool hasTransparency(const QImage& picture);
};
