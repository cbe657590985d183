// SPDX-License-Identifier: GPL-3.0-or-later
// An image file opened for reading: its properties dictionary and image 0.
//
// JPEG is read with libjpeg, PNG, TIFF, WebP, BMP and GIF with QImageReader,
// camera raw files (NEF, DNG, CR2, SR2, PEF, MRW, RAW, NRW, ERF, MOS) with
// LibRaw and HEIC/HEIF with libheif; the decoder is chosen by the file's first
// bytes, by its extension only where the content cannot tell (TIFF-based raw
// files). The metadata comes from exiv2.
//
// Error texts are short English sentences without the file's path and without
// an "Error:" prefix; the caller says which file they belong to.
//
// Threads: an ImageSource is used by one thread at a time (any thread, no
// QApplication needed); separate sources may be used on different threads at
// once.
#pragma once

#include "imageio/DecodedImage.h"
#include "imageio/ExifProperties.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <filesystem>
#include <memory>

namespace kalvio
{

class SourceFile;

class ImageSource
{
public:
    // Null, with the reason in *error (when error is not null), when the file
    // cannot be opened as an image at all: missing, not a regular file,
    // empty, larger than SourceFile::kMaxSourceBytes, unreadable, not an
    // image format we read, or a header that does not parse. A source that
    // opens may still fail to decode. The file is opened once (see
    // SourceFile); every later read is of that same file.
    static std::unique_ptr<ImageSource> open(const std::filesystem::path& path, QString* error);
    ~ImageSource();
    ImageSource(const ImageSource&) = delete;
    ImageSource& operator=(const ImageSource&) = delete;

    const std::filesystem::path& path() const;
    // The file as opened, for whoever reads it after the decoder.
    std::shared_ptr<const SourceFile> file() const;
    // The stored pixel size of image 0 as the header gives it.
    QSize pixelSize() const;

    // The properties dictionary of image 0, available even when the pixels
    // do not decode. Top level: "PixelWidth", "PixelHeight" (int, stored
    // size), "Orientation" (int, only when the file has one; it says how to
    // turn the pixels decode() delivers, so HEIF, which libheif delivers
    // upright, says 1), "ColorModel" ("RGB", "Gray", "CMYK"), "ProfileName"
    // (the ICC profile's description) where known, "Depth" (bits per
    // sample), "HasAlpha" (bool), "FrameCount" (int, only for an animation).
    // Groups, where the file has them: "{TIFF}",
    // "{Exif}", "{ExifAux}", "{GPS}" (see ExifProperties).
    QVariantMap properties() const;

    // Decodes image 0 into out, as stored (not turned by the orientation, not
    // colour converted; see DecodedImage and ColorConverter). Refuses, before
    // decoding, images of more than kMaxSourcePixels pixels, and refuses
    // truncated JPEG files rather than hand on a half-grey picture. Each call
    // reads the file again.
    bool decode(DecodedImage& out, QString* error);

    // The file's EXIF block ready to embed in a new file (see
    // ExifProperties::exifBlock); empty when the file has none.
    QByteArray exifBlock(bool uprightOrientation = true) const;
    // The same with the choices of ExifProperties::BlockOptions.
    QByteArray exifBlock(const ExifProperties::BlockOptions& options) const;

private:
    ImageSource();
    bool readHeader(QString* error);
    void buildProperties();

    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

} // namespace kalvio
