// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/TiffRgbaDecoder.h"

#include "imageio/TiffFile.h"

#include <algorithm>
#include <vector>

namespace kalvio
{
namespace
{

// Decodes TIFF layouts that Qt's reader gets wrong. 12-bit grey strips are unpacked here into
// 16-bit grey, and the rest goes through libtiff's RGBA reader at 8 bits per channel. handles()
// selects files by their layout, and decode() picks the path with isGrey12(). The ICC profile
// passes through mIccProfile, so readHeader() has to run before decode() for the output to carry
// it.
struct Layout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bits = 8;
    uint16_t samples = 1;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t extraSamples = 0;
    bool tiled = false;
    bool big = false;
};

Layout layoutOf(TIFF* tiff)
{
    Layout l;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &l.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &l.height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &l.planar);
    // If the tag is missing, the field keeps its starting value, so the file counts as grey with
    // black at zero.
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &l.photometric);
    // The tag yields a count and an array. The array belongs to libtiff and must not be freed;
    // only the count is kept.
    uint16_t* kinds = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &l.extraSamples, &kinds);
    l.tiled = TIFFIsTiled(tiff) != 0;
    l.big = TIFFIsBigTIFF(tiff) != 0;
    return l;
}

bool isGrey(const Layout& l)
{
    return l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE;
}

// What Qt's reader gets wrong: it reads planes stored apart as if they were
// interleaved (noise), refuses BigTIFF and large tiles, and reads no depth
// but 1, 8 and 16 bits.
bool qtMisreads(const Layout& l)
{
    // Separate planes matter only from two samples up, as a single sample is laid out the same way
    // in both arrangements.
    return l.big || l.tiled || (l.planar == PLANARCONFIG_SEPARATE && l.samples > 1) ||
           (l.bits != 1 && l.bits != 8 && l.bits != 16);
}

// 12-bit greyscale in strips (scanners, thermal and scientific cameras),
// which libtiff's RGBA reader does not take: unpacked here.
bool isGrey12(const Layout& l)
{
    return l.bits == 12 && l.samples == 1 && isGrey(l) && !l.tiled;
}

bool rgbaReadable(TIFF* tiff)
{
    // libtiff writes its reason for a refusal here and needs the buffer even though the text is
    // not used.
    char message[1024] = {};
    return TIFFRGBAImageOK(tiff, message) != 0 || isGrey12(layoutOf(tiff));
}

// Samples packed most significant bit first, each row starting on a byte.
bool readGrey12(TIFF* tiff, const Layout& l, QImage& image)
{
    uint32_t rowsPerStrip = l.height;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // A missing tag reads as 2^32 - 1, meaning one strip for the whole image. Capping it at the
    // height gives the real row count, and the lower bound of 1 keeps the loop moving.
    rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, l.height);
    // Rounded up to whole bytes: 5 pixels are 60 bits and take 8 bytes.
    const size_t rowBytes = (size_t(l.width) * 12 + 7) / 8;
    std::vector<uint8_t> strip(size_t(TIFFStripSize(tiff)));
    const bool invert = l.photometric == PHOTOMETRIC_MINISWHITE;
    for (uint32_t y0 = 0; y0 < l.height; y0 += rowsPerStrip) {
        const tmsize_t got = TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, y0, 0), strip.data(),
                                                  tmsize_t(strip.size()));
        // The last strip may hold fewer rows: 100 rows in strips of 16 leave 4 for it.
        const uint32_t rows = std::min(rowsPerStrip, l.height - y0);
        // The buffer is reused, so after a short strip its end would still hold rows of the one
        // before.
        if (got < 0 || size_t(got) < rowBytes * rows) {
            return false;
        }
        for (uint32_t r = 0; r < rows; ++r) {
            const uint8_t* in = strip.data() + rowBytes * r;
            auto* out = reinterpret_cast<quint16*>(image.scanLine(int(y0 + r)));
            for (uint32_t x = 0; x < l.width; ++x) {
                const size_t bit = size_t(x) * 12;
                // A sample always lies within two neighbouring bytes. With the bytes AB CD EF,
                // pixel 0 is 0xABCD >> 4 = 0xABC, and pixel 1 starts at bit 12, inside the second
                // byte, and is 0xCDEF & 0xFFF = 0xDEF.
                const unsigned two = (unsigned(in[bit / 8]) << 8) | in[bit / 8 + 1];
                const unsigned value = bit % 8 == 0 ? two >> 4 : two & 0xFFF;
                // Repeating the top four bits at the bottom fills the 16-bit range evenly: 0xFFF
                // becomes 0xFFFF, 0xABC becomes 0xABCA and 0 stays 0.
                const unsigned wide = (value << 4) | (value >> 8);
                // Where zero means white the scale is turned round, so that 0 comes out as 0xFFFF.
                out[x] = quint16(invert ? 0xFFFF - wide : wide);
            }
        }
    }
    return true;
}

} // namespace

bool TiffRgbaDecoder::handles(const QString& path)
{
    const TiffPtr tiff = openTiff(path);
    if (!tiff) {
        return false;
    }
    const Layout l = layoutOf(tiff.get());
    // Separated and CIELab files are left out even if libtiff could turn them into RGB, since the
    // CMYK and Lab decoders treat their colours with more care.
    return qtMisreads(l) && l.photometric != PHOTOMETRIC_SEPARATED &&
           l.photometric != PHOTOMETRIC_CIELAB && rgbaReadable(tiff.get());
}

bool TiffRgbaDecoder::readHeader(ImageHeader& header, QString* error)
{
    const TiffPtr tiff = openTiff(mPath);
    if (!tiff || !rgbaReadable(tiff.get())) {
        return fail(error, QStringLiteral("the file is not a readable TIFF image"));
    }
    const Layout l = layoutOf(tiff.get());
    header.size = QSize(int(std::min<uint32_t>(l.width, INT32_MAX)),
                        int(std::min<uint32_t>(l.height, INT32_MAX)));
    header.model = isGrey(l) ? ColorModel::Gray : ColorModel::RGB;
    header.bitsPerSample = l.bits;
    header.hasAlpha = l.extraSamples > 0;
    header.iccProfile = tiffIccProfile(tiff.get());
    mIccProfile = header.iccProfile;
    return true;
}

bool TiffRgbaDecoder::decode(DecodedImage& out, QString* error)
{
    const TiffPtr tiff = openTiff(mPath);
    if (!tiff) {
        return fail(error, QStringLiteral("the file is not a readable TIFF image"));
    }
    const Layout l = layoutOf(tiff.get());
    if (!checkPixelCount(l.width, l.height, error)) {
        return false;
    }
    // This has to come before the RGBA reader, which does not take 12 bits. The result keeps the
    // full depth in 16-bit grey.
    if (isGrey12(l)) {
        QImage image(int(l.width), int(l.height), QImage::Format_Grayscale16);
        if (image.isNull()) {
            return fail(error, QStringLiteral("not enough memory for the image"));
        }
        if (!readGrey12(tiff.get(), l, image)) {
            return fail(error, QStringLiteral("the TIFF data cannot be decoded (damaged or "
                                              "truncated)"));
        }
        out.image = std::move(image);
        out.model = ColorModel::Gray;
        out.components = 1;
        out.alphaInfo = kAlphaNone;
        out.width = int(l.width);
        out.height = int(l.height);
        out.iccProfile = mIccProfile;
        return true;
    }
    char message[1024] = {};
    TIFFRGBAImage reader{};
    if (TIFFRGBAImageBegin(&reader, tiff.get(), 0, message) == 0) {
        return fail(error, QStringLiteral("the TIFF data cannot be decoded (%1)")
                               .arg(QString::fromLocal8Bit(message)));
    }
    // Rows as stored: the orientation tag is applied later, with the EXIF
    // one, as for every other format.
    reader.req_orientation = reader.orientation;
    std::vector<uint32_t> raster;
    bool read = false;
    // An exception leaving this function would skip TIFFRGBAImageEnd() and leak what the reader
    // holds, so a failed resize is caught and turned into an error text.
    try {
        // The cast makes the product 64 bits wide on 64-bit systems: 70000 by 70000 pixels would
        // wrap round in 32.
        raster.resize(size_t(l.width) * l.height);
        read = TIFFRGBAImageGet(&reader, raster.data(), l.width, l.height) != 0;
    } catch (const std::bad_alloc&) {
        TIFFRGBAImageEnd(&reader);
        return fail(error, QStringLiteral("not enough memory for the image"));
    }
    const bool premultiplied =
        reader.alpha == EXTRASAMPLE_ASSOCALPHA || reader.alpha == EXTRASAMPLE_UNASSALPHA;
    TIFFRGBAImageEnd(&reader);
    if (!read) {
        return fail(error, QStringLiteral("the TIFF data cannot be decoded (damaged or "
                                          "truncated)"));
    }
    // libtiff's pixels are R, G, B, A from the lowest byte up, its alpha
    // associated (it multiplies an unassociated one in).
    const QImage wrapped(reinterpret_cast<const uchar*>(raster.data()), int(l.width), int(l.height),
                         int(l.width) * 4,
                         premultiplied ? QImage::Format_RGBA8888_Premultiplied
                                       : QImage::Format_RGBX8888);
    // wrapped only borrows the memory of raster, which ends with this call. Both conversions below
    // go to a format other than the source's, so the result has pixels of its own.
    QImage image;
    // Grey with an extra sample takes the other branch, because Format_Grayscale8 has no room for
    // alpha.
    if (isGrey(l) && l.extraSamples == 0) {
        image = wrapped.convertToFormat(QImage::Format_Grayscale8);
        out.model = ColorModel::Gray;
        out.components = 1;
    } else {
        // Format_ARGB32 holds colours that are not multiplied by alpha, so the conversion divides
        // it out again: a red of 64 at alpha 128 becomes about 128.
        image =
            wrapped.convertToFormat(premultiplied ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        out.model = ColorModel::RGB;
        out.components = 3;
    }
    if (image.isNull()) {
        return fail(error, QStringLiteral("not enough memory for the image"));
    }
    out.alphaInfo = premultiplied ? kAlphaLast : kAlphaNone;
    out.width = int(l.width);
    out.height = int(l.height);
    out.iccProfile = mIccProfile;
    out.image = std::move(image);
    return true;
}

} // namespace kalvio
