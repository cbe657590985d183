// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/DisplayImage.h"
#include "ViewTestHelpers.h"

#include <gtest/gtest.h>

using namespace kalvio;

using namespace viewtest;

namespace
{

// Checks the image holder that hands views a copy scaled for drawing. Each test calls set() with a
// picture and a scale, then prepared() with the scale to draw at, and looks at the copy's size,
// format and pixels and at the reported source size. Asking twice at one scale has to return the
// same pixel data, which equal cache keys show.
TEST(DisplayImage, PreparesDisplaySizedCopyOnceForRepeatedDraws)
{
    DisplayImage image;
    image.set(solidImage(3000, 2000, Qt::red), 0.1);
    const DisplayImage::Prepared first = image.prepared(0.1);
    EXPECT_EQ(first.copy.size(), QSize(300, 200));
    EXPECT_EQ(first.sourceSize, QSizeF(3000, 2000));
    EXPECT_EQ(first.copy.pixel(150, 100), qRgb(255, 0, 0));
    // A slit drag asks again and again at the same scale: the same pixels,
    // not a new copy.
    EXPECT_EQ(image.prepared(0.1).copy.cacheKey(), first.copy.cacheKey());
}

struct ScaleCase {
    QSize image;
    double scale;
    // Each side is rounded up, and scales above 1 count as 1: 300 x 200 at 1/3 gives 100 x 67, at
    // 2.0 it stays 300 x 200.
    QSize copy;
};

class PreparedSizes : public testing::TestWithParam<ScaleCase>
{
};

TEST_P(PreparedSizes, ScaleDownRoundingUpNeverUp)
{
    const ScaleCase& c = GetParam();
    DisplayImage image;
    // The scale given here is fixed at 0.5 while most rows ask for another, so the copy has to
    // follow the scale passed to prepared().
    image.set(solidImage(c.image.width(), c.image.height(), Qt::blue), 0.5);
    const DisplayImage::Prepared prepared = image.prepared(c.scale);
    EXPECT_EQ(prepared.copy.size(), c.copy);
    // Stays the full image's size even when the copy is smaller, so source rectangles can be given
    // in full-image pixels.
    EXPECT_EQ(prepared.sourceSize, QSizeF(c.image));
    EXPECT_EQ(prepared.copy.pixel(c.copy.width() / 2, c.copy.height() / 2), qRgb(0, 0, 255));
}

// 4000 x 3000 is beyond the reduced copy's edge: scales up to it come from the
// reduced copy, one to one from the full image.
INSTANTIATE_TEST_SUITE_P(Scales, PreparedSizes,
                         testing::Values(ScaleCase{{300, 200}, 1.0 / 3, {100, 67}},
                                         ScaleCase{{300, 200}, 1.0, {300, 200}},
                                         ScaleCase{{300, 200}, 2.0, {300, 200}},
                                         ScaleCase{{4000, 3000}, 0.5, {2000, 1500}},
                                         ScaleCase{{4000, 3000}, 0.99, {3960, 2970}},
                                         ScaleCase{{4000, 3000}, 1.0, {4000, 3000}}));

TEST(DisplayImage, CopiesUseTheCanvasFormats)
{
    DisplayImage opaque;
    // BGR888 has no alpha channel, so the copy is expected in the opaque 32-bit format.
    opaque.set(solidImage(40, 40, Qt::red).convertToFormat(QImage::Format_BGR888), 0.5);
    EXPECT_EQ(opaque.prepared(0.5).copy.format(), QImage::Format_RGB32);

    QImage translucent(40, 40, QImage::Format_RGBA8888_Premultiplied);
    translucent.fill(QColor(255, 0, 0, 128));
    DisplayImage withAlpha;
    withAlpha.set(translucent, 0.5);
    EXPECT_EQ(withAlpha.prepared(0.5).copy.format(), QImage::Format_ARGB32_Premultiplied);
}

TEST(DisplayImage, NullImageClears)
{
    DisplayImage image;
    image.set(solidImage(10, 10, Qt::red), 1.0);
    // Replaces a real picture with a null one: neither the image nor a copy of the red square may
    // remain.
    image.set(QImage(), 1.0);
    EXPECT_TRUE(image.image().isNull());
    EXPECT_TRUE(image.prepared(1.0).copy.isNull());
}

} // namespace
