// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/TiffLabDecoder.h"

#include "imageio/IccProfile.h"
#include "imageio/LcmsHandles.h"
#include "imageio/TiffFile.h"

#include <QImage>
#include <vector>

namespace kalvio
{

namespace
{

// Turns CIELab TIFFs stored in strips into 8-bit sRGB. handles(), readHeader() and decode() each
// open the file anew and apply the same layout test, so only the path is shared and decode() needs
// no earlier call. decode() works a row at a time: a scanline from libtiff, toLab() into doubles,
// then lcms2 into the image. As the colours are converted here, the output is given an sRGB
// profile.
struct Layout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bits = 0;
};

bool labLayout(TIFF* tiff, Layout& layout)
{
    uint16_t photometric = 0;
    uint16_t samples = 0;
    uint16_t planar = PLANARCONFIG_CONTIG;
    // TIFF's ICCLAB kind is refused as well: it stores a* and b* with an offset instead of a sign,
    // which toLab() would misread.
    if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 1 ||
        photometric != PHOTOMETRIC_CIELAB) {
        return false;
    }
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height);
    // Tiled files are turned down because decode() reads by scanline, which libtiff does not offer
    // for tiles.
    return samples == 3 && planar == PLANARCONFIG_CONTIG && !TIFFIsTiled(tiff) &&
           (layout.bits == 8 || layout.bits == 16);
}

// One row of TIFF CIELab samples as L* 0..100 and a*, b* around 0: L* is
// unsigned over the full range, a* and b* are signed (in 1/256 steps at 16 bits).
void toLab(const uint8_t* in, double* out, uint32_t pixels, uint16_t bits)
{
    for (uint32_t i = 0; i < pixels; ++i) {
        if (bits == 8) {
            out[3 * i] = in[3 * i] * 100.0 / 255.0;
            // The cast brings back the sign: the byte 0xF6 is 246 unsigned but stands for -10.
            out[3 * i + 1] = static_cast<int8_t>(in[3 * i + 1]);
            out[3 * i + 2] = static_cast<int8_t>(in[3 * i + 2]);
        } else {
            const auto* wide = reinterpret_cast<const uint16_t*>(in);
            out[3 * i] = wide[3 * i] * 100.0 / 65535.0;
            // The same colour at 16 bits: 0xF600 is -2560 as a signed number, and divided by 256
            // gives -10. Without the cast it would be 246.
            out[3 * i + 1] = static_cast<int16_t>(wide[3 * i + 1]) / 256.0;
            out[3 * i + 2] = static_cast<int16_t>(wide[3 * i + 2]) / 256.0;
        }
    }
}

} // namespace

bool TiffLabDecoder::handles(const QString& path)
{
    const TiffPtr tiff = openTiff(path);
    Layout layout;
    return tiff && labLayout(tiff.get(), layout);
}

bool TiffLabDecoder::readHeader(ImageHeader& header, QString* error)
{
    const TiffPtr tiff = openTiff(mPath);
    Layout layout;
    if (!tiff || !labLayout(tiff.get(), layout)) {
        return fail(error, QStringLiteral("the file is not a readable CIELab TIFF image"));
    }
    header.size = QSize(int(std::min<uint32_t>(layout.width, INT32_MAX)),
                        int(std::min<uint32_t>(layout.height, INT32_MAX)));
    // The model is that of the pixels decode() delivers, whereas the depth below is that of the
    // file.
    header.model = ColorModel::RGB;
    header.bitsPerSample = layout.bits;
    header.hasAlpha = false;
    return true;
}

bool TiffLabDecoder::decode(DecodedImage& out, QString* error)
{
    const TiffPtr tiff = openTiff(mPath);
    Layout layout;
    if (!tiff || !labLayout(tiff.get(), layout)) {
        return fail(error, QStringLiteral("the file is not a readable CIELab TIFF image"));
    }
    if (!checkPixelCount(layout.width, layout.height, error)) {
        return false;
    }
    const LcmsProfile lab(cmsCreateLab4Profile(nullptr)); // D50
    const LcmsProfile srgb(cmsCreate_sRGBProfile());
    // TYPE_Lab_DBL takes three plain doubles per pixel, just as toLab() writes them, and
    // TYPE_RGBA_8 matches the four bytes per pixel of the image. If a profile could not be made,
    // the transform stays null and is reported below.
    const LcmsTransform transform(lab && srgb ? cmsCreateTransform(lab.get(), TYPE_Lab_DBL,
                                                                   srgb.get(), TYPE_RGBA_8,
                                                                   INTENT_RELATIVE_COLORIMETRIC, 0)
                                              : nullptr);
    QImage image(int(layout.width), int(layout.height), QImage::Format_RGBX8888);
    if (!transform || image.isNull()) {
        return fail(error, QStringLiteral("not enough memory for the image"));
    }
    // Format_RGBX8888 requires 0xFF in that byte, which the white fill provides.
    image.fill(Qt::white); // the transform leaves the fourth byte as it is
    std::vector<uint8_t> row(size_t(TIFFScanlineSize64(tiff.get())));
    // One row of doubles, 24 bytes per pixel, is reused throughout, so the wide form of the whole
    // picture is never held.
    std::vector<double> labRow(size_t(layout.width) * 3);
    // toLab() reads width * 3 samples, so the scanline must hold them: 100 pixels at 16 bits need
    // 600 bytes.
    if (row.size() < size_t(layout.width) * 3 * (layout.bits / 8)) {
        return fail(error, QStringLiteral("the TIFF data cannot be decoded (damaged)"));
    }
    for (uint32_t y = 0; y < layout.height; ++y) {
        // One unreadable row fails the whole image. out is filled only after the loop, so it is
        // still untouched here.
        if (TIFFReadScanline(tiff.get(), row.data(), y, 0) < 0) {
            return fail(error, QStringLiteral("the TIFF data cannot be decoded (damaged or "
                                              "truncated)"));
        }
        toLab(row.data(), labRow.data(), layout.width, layout.bits);
        // The length is in pixels, not in bytes or samples.
        cmsDoTransform(transform.get(), labRow.data(), image.scanLine(int(y)), layout.width);
    }
    out.image = std::move(image);
    out.width = int(layout.width);
    out.height = int(layout.height);
    out.model = ColorModel::RGB;
    out.components = 3;
    out.alphaInfo = kAlphaNone;
    out.iccProfile = IccProfile::srgb(); // the pixels are sRGB now
    return true;
}

} // namespace kalvio
