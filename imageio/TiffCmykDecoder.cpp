// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/TiffCmykDecoder.h"

#include "imageio/TiffFile.h"

#include <QImage>
#include <cstring>
#include <memory>
#include <vector>

namespace kalvio
{

namespace
{

// Reads four-ink TIFFs into an image of four bytes per pixel, leaving the colours unconverted.
// handles(), readHeader() and decode() each open the file anew and put it to the same layout test.
// decode() then takes rows from strips or tiles and brings them to 8 bits on their way into the
// image. The ICC profile travels through mHeader, so readHeader() has to run before decode() for
// the output to carry it.
struct Layout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bits = 0;
    bool tiled = false;
};

// The layout when this is a CMYK image we read, otherwise nothing.
bool cmykLayout(TIFF* tiff, Layout& layout)
{
    uint16_t photometric = 0;
    uint16_t samples = 0;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t inkSet = INKSET_CMYK;
    uint16_t format = SAMPLEFORMAT_UINT;
    // This tag has no default in libtiff, so a file without it is refused here.
    if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 1 ||
        photometric != PHOTOMETRIC_SEPARATED) {
        return false;
    }
    // For a missing tag these calls give the TIFF default. One sample of 1 bit is the default for
    // the first two, which the final test turns down.
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inkSet);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height);
    layout.tiled = TIFFIsTiled(tiff) != 0;
    // A fifth sample, such as alpha or a spot ink, would break the fixed step of four samples per
    // pixel that the readers below rely on.
    return samples == 4 && planar == PLANARCONFIG_CONTIG && inkSet == INKSET_CMYK &&
           format == SAMPLEFORMAT_UINT && (layout.bits == 8 || layout.bits == 16);
}

// One row of samples (4 per pixel, `bits` wide) into 8-bit C, M, Y, K.
void toEightBit(const uint8_t* in, uint8_t* out, uint32_t count, uint16_t bits)
{
    // count is in samples, not pixels, and at this depth equals the number of bytes.
    if (bits == 8) {
        std::memcpy(out, in, count);
        return;
    }
    const auto* wide = reinterpret_cast<const uint16_t*>(in);
    for (uint32_t i = 0; i < count; ++i) {
        // Scales with rounding: 65535 gives 255, and 32768 gives 8388607 / 65535 = 128. The
        // largest sum, 16744192, fits well into 32 bits. libtiff has already put the samples into
        // the machine's byte order.
        out[i] = uint8_t((wide[i] * 255u + 32767u) / 65535u);
    }
}

bool readStrips(TIFF* tiff, const Layout& layout, QImage& image)
{
    std::vector<uint8_t> row(size_t(TIFFScanlineSize64(tiff)));
    const uint32_t samples = layout.width * 4;
    // toEightBit() reads width * 4 samples, so a shorter scanline would be overrun: 100 pixels at
    // 16 bits need 800 bytes.
    if (row.size() < size_t(samples) * (layout.bits / 8)) {
        return false;
    }
    for (uint32_t y = 0; y < layout.height; ++y) {
        if (TIFFReadScanline(tiff, row.data(), y, 0) < 0) {
            return false;
        }
        toEightBit(row.data(), image.scanLine(int(y)), samples, layout.bits);
    }
    return true;
}

bool readTiles(TIFF* tiff, const Layout& layout, QImage& image)
{
    uint32_t tileWidth = 0;
    uint32_t tileHeight = 0;
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight);
    const size_t bytesPerSample = layout.bits / 8;
    const size_t tileRow = size_t(tileWidth) * 4 * bytesPerSample;
    std::vector<uint8_t> tile(size_t(TIFFTileSize64(tiff)));
    // A tile side of zero would keep the loops below from advancing, and a buffer smaller than its
    // rows would be read past its end.
    if (tileWidth == 0 || tileHeight == 0 || tile.size() < tileRow * tileHeight) {
        return false;
    }
    for (uint32_t top = 0; top < layout.height; top += tileHeight) {
        for (uint32_t left = 0; left < layout.width; left += tileWidth) {
            if (TIFFReadTile(tiff, tile.data(), left, top, 0, 0) < 0) {
                return false;
            }
            // Edge tiles are stored at full size but only partly belong to the picture: with a
            // width of 1000 and tiles of 256, the one at 768 gives 232 columns. Rows inside the
            // tile still lie tileRow bytes apart.
            const uint32_t columns = std::min(tileWidth, layout.width - left);
            const uint32_t rows = std::min(tileHeight, layout.height - top);
            for (uint32_t y = 0; y < rows; ++y) {
                // The image side always steps by 4 bytes per pixel, whatever the depth of the
                // file.
                toEightBit(tile.data() + y * tileRow, image.scanLine(int(top + y)) + left * 4,
                           columns * 4, layout.bits);
            }
        }
    }
    return true;
}

} // namespace

TiffCmykDecoder::TiffCmykDecoder(const QString& path) : mPath(path) {}

TiffCmykDecoder::~TiffCmykDecoder() = default;

bool TiffCmykDecoder::handles(const QString& path)
{
    const TiffPtr tiff = openTiff(path);
    Layout layout;
    return tiff && cmykLayout(tiff.get(), layout);
}

bool TiffCmykDecoder::readHeader(ImageHeader& header, QString* error)
{
    const TiffPtr tiff = openTiff(mPath);
    Layout layout;
    if (!tiff || !cmykLayout(tiff.get(), layout)) {
        return fail(error, QStringLiteral("the file is not a readable CMYK TIFF image"));
    }
    // QSize holds ints, so larger values are capped instead of turning negative.
    header.size = QSize(int(std::min<uint32_t>(layout.width, INT32_MAX)),
                        int(std::min<uint32_t>(layout.height, INT32_MAX)));
    header.model = ColorModel::CMYK;
    header.bitsPerSample = layout.bits;
    header.hasAlpha = false;
    header.iccProfile = tiffIccProfile(tiff.get());
    mHeader = header;
    return true;
}

bool TiffCmykDecoder::decode(DecodedImage& out, QString* error)
{
    const TiffPtr tiff = openTiff(mPath);
    Layout layout;
    if (!tiff || !cmykLayout(tiff.get(), layout)) {
        return fail(error, QStringLiteral("the file is not a readable CMYK TIFF image"));
    }
    // The size comes from the file's tags, so it is checked before it is narrowed to int and
    // before memory is requested.
    if (!checkPixelCount(layout.width, layout.height, error)) {
        return false;
    }
    // The format only provides four bytes per pixel, which hold C, M, Y, K in that order. A Qt
    // operation that interprets the pixels would take K for alpha; out.model tells what they are.
    QImage image(int(layout.width), int(layout.height), QImage::Format_RGBA8888);
    if (image.isNull()) {
        return fail(error, QStringLiteral("not enough memory for the image"));
    }
    const bool read =
        layout.tiled ? readTiles(tiff.get(), layout, image) : readStrips(tiff.get(), layout, image);
    if (!read) {
        return fail(error, QStringLiteral("the TIFF data cannot be decoded (damaged or "
                                          "truncated)"));
    }
    out.image = std::move(image);
    out.width = int(layout.width);
    out.height = int(layout.height);
    out.model = ColorModel::CMYK;
    out.components = 4;
    out.alphaInfo = kAlphaNone;
    out.iccProfile = mHeader.iccProfile;
    return true;
}

} // namespace kalvio
