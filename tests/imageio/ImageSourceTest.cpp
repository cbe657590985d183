// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImageSourceTestSupport.h"

#include <QImageReader>
#include <algorithm>
#include <cstdlib>

using namespace kalvio;
using kalvio::test::decodePhoto;
using kalvio::test::openPhoto;

namespace
{

// Checks opening and decoding of the shared photos: size, colour model, alpha, depth, profile and
// orientation, and the pixels themselves. A table of expected values drives the broadest test,
// which compares each row with both properties() and the result of decode(), so the two
// descriptions of a photo must agree. The other tests cover orientation, a pixel comparison with
// Qt's own reader, and repeated decoding from one source. Pixels are expected as the decoder
// delivers them, without a turn for the EXIF orientation.
struct PhotoCase {
    const char* file;
    int width;
    int height;
    ColorModel model;
    int components;
    int alphaInfo;
    int depth;
    const char* profileName; // nullptr: the file has no ICC profile
};

// Sizes are those of the stored pixels, so orientation_6.jpg is listed as 308 x 231 and not
// turned. The component count leaves alpha out: the cutout PNG has 3 components plus kAlphaLast.
const PhotoCase kPhotos[] = {
    {"orientation_1.jpg", 308, 410, ColorModel::RGB, 3, kAlphaNone, 8,
     "sRGB IEC61966-2-1 black scaled"},
    {"orientation_6.jpg", 308, 231, ColorModel::RGB, 3, kAlphaNone, 8,
     "sRGB IEC61966-2-1 black scaled"},
    {"canon_eos_5d_mark_iii_22mp.jpg", 5760, 3840, ColorModel::RGB, 3, kAlphaNone, 8,
     "sRGB IEC61966-2.1"},
    {"nikon_d750_small.jpg", 800, 534, ColorModel::RGB, 3, kAlphaNone, 8, nullptr},
    {"canon_eos_50d_adobe_rgb.jpg", 720, 540, ColorModel::RGB, 3, kAlphaNone, 8,
     "Adobe RGB (1998)"},
    {"nikon_d800e_display_p3.jpg", 600, 400, ColorModel::RGB, 3, kAlphaNone, 8, "Display P3"},
    {"greyscale_concert.jpg", 400, 267, ColorModel::Gray, 1, kAlphaNone, 8, "Gray Gamma 2.2"},
    {"cmyk_canon_300d.jpg", 500, 333, ColorModel::CMYK, 4, kAlphaNone, 8,
     "U.S. Web Coated (SWOP) v2"},
    {"png_rgba_cutout_car.png", 480, 360, ColorModel::RGB, 3, kAlphaLast, 8, nullptr},
    {"png_16bit_rgb.png", 290, 442, ColorModel::RGB, 3, kAlphaNone, 16, nullptr},
    {"tiff_16bit_adobe_rgb_fuji_xt2.tiff", 317, 211, ColorModel::RGB, 3, kAlphaNone, 16,
     "Adobe RGB (1998)"},
    {"dng_linear_canon_eos_6d.dng", 1224, 816, ColorModel::RGB, 3, kAlphaNone, 8, nullptr},
    {"heic_iphone7.heic", 4032, 3024, ColorModel::RGB, 3, kAlphaNone, 8, "Display P3"},
};

std::string modelText(ColorModel model)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when one is added. None leaves the switch and reaches the last return.
    switch (model) {
    case ColorModel::Gray:
        return "Gray";
    case ColorModel::RGB:
        return "RGB";
    case ColorModel::CMYK:
        return "CMYK";
    case ColorModel::None:
        break;
    }
    return "None";
}

// Every pixel of a decoded photo identical would mean the decoder filled a
// buffer without reading the picture.
bool hasDetail(const QImage& image)
{
    const QRgb first = image.pixel(0, 0);
    // Looks at every seventh pixel in both directions, which is about 452,000 instead of 22
    // million for the 5760 x 3840 photo, and stops at the first difference. The image must not be
    // empty, as pixel (0, 0) is read first. Differences that fall only between the sampled points
    // go unnoticed.
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7) {
            if (image.pixel(x, y) != first) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

TEST(ImageSource, EverySharedPhotoOpensAndDecodesAsDocumented)
{
    KALVIO_REQUIRE_PHOTOS();
    for (const PhotoCase& c : kPhotos) {
        SCOPED_TRACE(c.file);
        auto source = openPhoto(c.file);
        ASSERT_NE(source, nullptr);
        const QVariantMap p = source->properties();
        EXPECT_EQ(p.value("PixelWidth").toInt(), c.width);
        EXPECT_EQ(p.value("PixelHeight").toInt(), c.height);
        EXPECT_EQ(p.value("Depth").toInt(), c.depth);
        EXPECT_EQ(p.value("ColorModel").toString().toStdString(), modelText(c.model));
        EXPECT_EQ(p.value("HasAlpha").toBool(), c.alphaInfo != kAlphaNone);
        // A photo without a profile must lack the key altogether; an empty name would count as
        // present and fail.
        EXPECT_EQ(p.contains("ProfileName"), c.profileName != nullptr);
        if (c.profileName != nullptr) {
            EXPECT_EQ(p.value("ProfileName").toString().toStdString(), c.profileName);
        }

        DecodedImage d;
        QString error;
        // ASSERT ends the whole test, so the rows after a photo that fails to decode are not tried
        // in that run.
        ASSERT_TRUE(source->decode(d, &error)) << error.toStdString();
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        EXPECT_EQ(d.image.size(), QSize(c.width, c.height));
        EXPECT_EQ(d.model, c.model);
        EXPECT_EQ(d.components, c.components);
        EXPECT_EQ(d.alphaInfo, c.alphaInfo);
        EXPECT_EQ(d.iccProfile.isEmpty(), c.profileName == nullptr);
        // Holds in both directions: a 16-bit photo must arrive in a format of more than 32 bits
        // per pixel, and an 8-bit one must not be widened to such a format.
        EXPECT_EQ(d.image.depth() > 32, c.depth == 16) << d.image.format();
        EXPECT_TRUE(hasDetail(d.image));
    }
}

TEST(ImageSource, OrientationComesFromTheExifTagAndPixelsStayAsStored)
{
    KALVIO_REQUIRE_PHOTOS();
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const std::string file = "orientation_" + std::to_string(orientation) + ".jpg";
        SCOPED_TRACE(file);
        auto source = openPhoto(file);
        ASSERT_NE(source, nullptr);
        const QVariantMap p = source->properties();
        EXPECT_EQ(p.value("Orientation").typeId(), QMetaType::Int);
        EXPECT_EQ(p.value("Orientation").toInt(), orientation);
        // The tag appears twice, at the top level and in {TIFF}, and for these JPEGs both must
        // give the same number.
        EXPECT_EQ(test::group(p, "{TIFF}").value("Orientation").toInt(), orientation);
        DecodedImage d;
        ASSERT_TRUE(source->decode(d, nullptr));
        // Not turned: 5..8 are stored landscape and stay so.
        EXPECT_EQ(d.image.size(), orientation <= 4 ? QSize(308, 410) : QSize(308, 231));
    }
}

TEST(ImageSource, FilesWithoutAnOrientationTagHaveNoneAtTheTopLevel)
{
    KALVIO_REQUIRE_PHOTOS();
    for (const char* file :
         {"png_16bit_rgb.png", "png_rgba_cutout_car.png", "greyscale_concert.jpg"}) {
        auto source = openPhoto(file);
        ASSERT_NE(source, nullptr);
        // The key has to be missing, not set to a default of 1, so that callers can tell an
        // untagged file from one tagged as upright.
        EXPECT_FALSE(source->properties().contains("Orientation")) << file;
    }
}

// libheif applies the file's own rotation boxes, so the pixels arrive upright
// and the top-level orientation says so, while {TIFF} keeps what EXIF says.
TEST(ImageSource, HeicPixelsAreUprightAndSayOrientationOne)
{
    KALVIO_REQUIRE_PHOTOS();
    auto source = openPhoto("heic_iphone7.heic");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->properties().value("Orientation").toInt(), 1);
    EXPECT_EQ(source->pixelSize(), QSize(4032, 3024));
}

TEST(ImageSource, DecodedPixelsMatchQtsOwnReaderForPlainFiles)
{
    KALVIO_REQUIRE_PHOTOS();
    // Qt reads these the same way; our JPEG path goes through libjpeg itself,
    // so this catches a wrong channel order or row stride there.
    for (const char* file :
         {"nikon_d750_small.jpg", "orientation_6.jpg", "png_rgba_cutout_car.png"}) {
        SCOPED_TRACE(file);
        const DecodedImage d = decodePhoto(file);
        QImageReader reader(test::photoPath(file));
        // If Qt applied the EXIF orientation, orientation_6.jpg would come out as 231 x 308 and
        // fail the size check below.
        reader.setAutoTransform(false);
        const QImage qt = reader.read().convertToFormat(d.image.format());
        // Must hold before the loops, which use Qt's width and height to address pixels in both
        // images.
        ASSERT_EQ(qt.size(), d.image.size());
        int worst = 0;
        for (int y = 0; y < qt.height(); ++y) {
            for (int x = 0; x < qt.width(); ++x) {
                const QRgb a = qt.pixel(x, y);
                const QRgb b = d.image.pixel(x, y);
                // Keeps the largest difference of any channel over the whole picture, so one
                // expectation covers all pixels. For (10, 20, 30) against (12, 20, 27) with equal
                // alpha it is 3.
                worst =
                    std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        }
        // Qt builds libjpeg with the fast integer DCT, we use the exact one.
        EXPECT_LE(worst, 4);
    }
}

TEST(ImageSource, DecodingTwiceReadsTheFileAgain)
{
    KALVIO_REQUIRE_PHOTOS();
    for (const char* file :
         {"orientation_1.jpg", "png_16bit_rgb.png", "dng_linear_canon_eos_6d.dng"}) {
        SCOPED_TRACE(file);
        auto source = openPhoto(file);
        ASSERT_NE(source, nullptr);
        // Two separate results, so the second decode cannot pass by leaving the first one's pixels
        // in place. A decoder that went on from where the first pass ended would fail or give
        // another image.
        DecodedImage first;
        DecodedImage second;
        QString error;
        ASSERT_TRUE(source->decode(first, &error)) << error.toStdString();
        ASSERT_TRUE(source->decode(second, &error)) << error.toStdString();
        // QImage compares size and pixel content here, so equal pictures in different buffers
        // count as equal.
        EXPECT_EQ(first.image, second.image);
    }
}
