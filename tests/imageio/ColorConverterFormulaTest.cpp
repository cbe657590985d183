// SPDX-License-Identifier: GPL-3.0-or-later
// Colour conversions that need no profile: CMYK by the ink formula, and
// nothing at all.
#include "ImageSourceTestSupport.h"
#include "imageio/ColorConverter.h"

#include <gtest/gtest.h>
#include <iterator>

using namespace kalvio;
using kalvio::test::convert;

// Checks the two cases with exact results: a one-row CMYK picture, one pixel for each ink mix, and
// an empty image, which must give a null picture and an error text.
TEST(ColorConverter, CmykWithoutAProfileUsesTheInkFormula)
{
    struct Ink {
        uchar c, m, y, k;
        QRgb expected;
    };
    // With no other ink, black 51 leaves 255 - 51 = 204 in each channel.
    const Ink inks[] = {
        {0, 0, 0, 0, qRgb(255, 255, 255)}, {255, 0, 0, 0, qRgb(0, 255, 255)},
        {0, 255, 0, 0, qRgb(255, 0, 255)}, {0, 0, 255, 0, qRgb(255, 255, 0)},
        {0, 0, 0, 255, qRgb(0, 0, 0)},     {0, 0, 0, 51, qRgb(204, 204, 204)},
    };
    // The format serves only as four bytes a pixel: C, M, Y and K lie where R, G, B and A would,
    // and ColorModel::CMYK tells the converter so.
    QImage cmyk(int(std::size(inks)), 1, QImage::Format_RGBA8888);
    for (int i = 0; i < cmyk.width(); ++i) {
        uchar* p = cmyk.scanLine(0) + 4 * i;
        p[0] = inks[i].c, p[1] = inks[i].m, p[2] = inks[i].y, p[3] = inks[i].k;
    }
    const QImage out =
        convert(DecodedImage{cmyk, cmyk.width(), 1, kAlphaNone, ColorModel::CMYK, 4, {}, {}});
    for (int i = 0; i < cmyk.width(); ++i) {
        EXPECT_EQ(out.pixel(i, 0), inks[i].expected) << i;
    }
}

TEST(ColorConverter, NothingToConvertIsAnError)
{
    QString error;
    EXPECT_TRUE(ColorConverter::toSrgb(DecodedImage{}, &error).isNull());
    EXPECT_FALSE(error.isEmpty());
}
