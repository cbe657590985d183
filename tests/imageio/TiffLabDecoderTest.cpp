// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/ColorConverter.h"
#include "imageio/ImageSource.h"
#include "support/TestPhotos.h"

#include <QImage>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <memory>
#include <tiffio.h>
#include <vector>

using namespace kalvio;

namespace
{

// `picture` (sRGB) as a 16-bit CIELab TIFF, converted by lcms2 to Lab
// relative to D50, the white TIFF's CIELab refers to.
bool writeLabTiff(const std::string& path, const QImage& picture)
{
    // Three bytes a pixel, as TYPE_RGB_8 expects. QImage pads its rows to four bytes, so the
    // transform below runs row by row.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // With no white point given, lcms2 takes D50.
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab =
        cmsCreateTransform(srgb, TYPE_RGB_8, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    bool ok = toLab != nullptr && tiff != nullptr;
    if (ok) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(rgb.width()));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(rgb.height()));
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CIELAB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        std::vector<double> labRow(size_t(rgb.width()) * 3);
        std::vector<uint16_t> row(size_t(rgb.width()) * 3);
        for (int y = 0; y < rgb.height() && ok; ++y) {
            // The count is in pixels, not samples; each pixel fills three doubles of labRow.
            cmsDoTransform(toLab, rgb.constScanLine(y), labRow.data(),
                           cmsUInt32Number(rgb.width()));
            for (size_t i = 0; i < row.size(); i += 3) {
                // L from 0 to 100 is spread over the full 16 bits: 20 becomes 13107 and 100
                // becomes 65535. The clamp keeps an L slightly above 100 from wrapping round to
                // black.
                row[i] = uint16_t(std::lround(std::clamp(labRow[i], 0.0, 100.0) * 655.35));
                for (size_t c = 1; c < 3; ++c) {
                    // a and b are signed, in steps of 1/256, and stored as two's complement: -20
                    // becomes -5120, written as 60416. A neutral colour has 0 in both.
                    row[i + c] = uint16_t(int16_t(std::lround(labRow[i + c] * 256.0)));
                }
            }
            ok = TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) >= 0;
        }
    }
    if (tiff != nullptr) {
        // Cleanup also runs when the transform or the file could not be made, so each is checked
        // by itself.
        TIFFClose(tiff);
    }
    if (toLab != nullptr) {
        cmsDeleteTransform(toLab);
    }
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    return ok;
}

} // namespace

// A CIELab TIFF made from a camera photo comes back as that photo's colours:
// Lab's D50 white adapted to sRGB's D65, with no cast (the yellow one of a
// conversion that skips the adaptation moves blue by some 12 levels).
TEST(TiffLabDecoder, LabComesBackAsTheColoursItWasMadeFrom)
{
    KALVIO_REQUIRE_PHOTOS();
    test::TempDir dir;
    const QImage original = QImage(QString::fromStdString(test::photo("nikon_d750_small.jpg")))
                                .scaledToWidth(240)
                                .convertToFormat(QImage::Format_RGB32);
    // A photo that fails to load stays null through scaling and conversion, so one check covers
    // the whole chain.
    ASSERT_FALSE(original.isNull());
    const std::string path = dir.file("lab.tif");
    ASSERT_TRUE(writeLabTiff(path, original));

    QString error;
    auto source = ImageSource::open(path, &error);
    ASSERT_TRUE(source) << error.toStdString();
    DecodedImage decoded;
    ASSERT_TRUE(source->decode(decoded, &error)) << error.toStdString();
    const QImage back =
        ColorConverter::toSrgb(std::move(decoded), &error).convertToFormat(QImage::Format_RGB32);
    // The loops read both pictures at the same x and y, which needs equal sizes.
    ASSERT_EQ(back.size(), original.size());
    double sum[3] = {};
    double worst = 0;
    for (int y = 0; y < back.height(); ++y) {
        for (int x = 0; x < back.width(); ++x) {
            const QRgb a = original.pixel(x, y);
            const QRgb b = back.pixel(x, y);
            const int d[3] = {qRed(b) - qRed(a), qGreen(b) - qGreen(a), qBlue(b) - qBlue(a)};
            for (int c = 0; c < 3; ++c) {
                // The sum keeps the sign: rounding up and down cancels out, while a cast pushes
                // every pixel the same way and stays in the mean. Errors of +1 and -1 average 0; a
                // shift of 12 averages 12.
                sum[c] += d[c];
                // The largest absolute error catches what the mean hides, such as a few wrong
                // pixels or errors of opposite sign.
                worst = std::max(worst, double(std::abs(d[c])));
            }
        }
    }
    const double pixels = double(back.width()) * back.height();
    for (int c = 0; c < 3; ++c) {
        EXPECT_LT(std::abs(sum[c] / pixels), 1.0) << "a cast in channel " << c;
    }
    EXPECT_LE(worst, 6) << "rounding only";
}
