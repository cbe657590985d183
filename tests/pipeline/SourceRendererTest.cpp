// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/SourceRenderer.h"
#include "fakes/SystemLogCapture.h"
#include "support/TestPhotos.h"

#include <QImageReader>
#include <gtest/gtest.h>

using namespace kalvio;

// Works up from single steps to whole renders: the orientation read from a property map, the
// matrix and rectangle derived from it, that matrix in Qt's coordinates, then complete photos and
// an image built in memory. The first three tests compare with tables written by hand, indexed by
// orientation minus one. The photo test takes Qt's reader as its reference, and the last two cover
// unreadable input and a size that does not match the pixels.
TEST(SourceRenderer, OrientationFromProperties)
{
    struct Case {
        // An invalid variant stands for a map without the key, not for a stored value.
        QVariant value;
        int expected;
    };
    // Only 1 to 8 pass through. The neighbours 0 and 9, a negative number and text that is no
    // number all give 1, while the text "3" is converted and counts.
    const std::vector<Case> cases = {{QVariant(), 1},
                                     {6, 6},
                                     {1, 1},
                                     {8, 8},
                                     {0, 1},
                                     {9, 1},
                                     {-3, 1},
                                     {QStringLiteral("x"), 1},
                                     {QStringLiteral("3"), 3}};
    for (const Case& c : cases) {
        QVariantMap properties;
        // Inserting the invalid variant would still create the key, and the case of a missing key
        // would go untested.
        if (c.value.isValid()) {
            properties.insert(QStringLiteral("Orientation"), c.value);
        }
        EXPECT_EQ(SourceRenderer::orientation(&properties), c.expected)
            << c.value.toString().toStdString();
    }
    EXPECT_EQ(SourceRenderer::orientation(nullptr), 1);
}

TEST(SourceRenderer, TransformsAndRectangles)
{
    const float w = 40, h = 30;
    // Each row is a, b, c, d, tx, ty, with x' = a*x + c*y + tx and y' = b*x + d*y + ty, y counted
    // upward. For orientation 6 the stored top left (0, 30) goes to (30, 40), the top right of a
    // 30 x 40 picture.
    const OrientationTransform expected[8] = {
        {1, 0, 0, 1, 0, 0},   {-1, 0, 0, 1, w, 0}, {-1, 0, 0, -1, w, h}, {1, 0, 0, -1, 0, h},
        {0, -1, -1, 0, h, w}, {0, -1, 1, 0, 0, w}, {0, 1, 1, 0, 0, 0},   {0, 1, -1, 0, h, 0}};
    for (int o = 1; o <= 8; ++o) {
        EXPECT_EQ(SourceRenderer::orientationTransform(w, h, o), expected[o - 1]) << o;
        // The 5 x 5 rectangle leaves no trace in the result here: it is the upright picture's own
        // size, with the sides swapped from orientation 5 on.
        const QRectF rect = SourceRenderer::bitmapRect(QRectF(0, 0, 5, 5), true, 7, w, h, o);
        EXPECT_EQ(rect, o <= 4 ? QRectF(0, 0, w, h) : QRectF(0, 0, h, w)) << o;
    }
}

TEST(SourceRenderer, QtTransformPutsTheTopLeftPixelWhereTheOrientationSays)
{
    // Where the stored picture's top-left pixel centre ends up in the upright
    // bitmap, for a 4 x 2 picture.
    const double w = 4, h = 2;
    const QPointF expected[8] = {{0.5, 0.5}, {3.5, 0.5}, {3.5, 1.5}, {0.5, 1.5},
                                 {0.5, 0.5}, {1.5, 0.5}, {1.5, 3.5}, {0.5, 3.5}};
    for (int o = 1; o <= 8; ++o) {
        const double bitmapHeight = o <= 4 ? h : w;
        // The matrix counts y upward and Qt counts it downward, so both heights are needed, one
        // for the flip before and one for the flip after. For orientation 6, (0.5, 0.5) flips to
        // (0.5, 1.5) in height 2, maps to (1.5, 3.5), and flips to (1.5, 0.5) in height 4.
        const QTransform t = SourceRenderer::toQtTransform(
            SourceRenderer::orientationTransform(4, 2, o), h, bitmapHeight);
        EXPECT_EQ(t.map(QPointF(0.5, 0.5)), expected[o - 1]) << o;
    }
}

// Qt's own EXIF handling is an independent reference for "upright".
TEST(SourceRenderer, EveryOrientationComesOutUpright)
{
    KALVIO_REQUIRE_PHOTOS();
    for (int o = 1; o <= 8; ++o) {
        const std::string path = kalvio::test::photo("orientation_" + std::to_string(o) + ".jpg");
        const RenderResult result = SourceRenderer::render(path, false);
        ASSERT_FALSE(result.bitmap.isNull()) << o << ": " << result.error.toStdString();
        EXPECT_EQ(result.bitmap.format(), QImage::Format_RGBA8888_Premultiplied);
        EXPECT_EQ(result.bitmap.bytesPerLine(), result.bitmap.width() * 4);
        // The metadata keeps the stored orientation although the bitmap is already upright.
        EXPECT_EQ(result.metadata.value(QStringLiteral("Orientation")).toInt(), o);

        QImageReader reader(QString::fromStdString(path));
        // Without this the reader returns the pixels as stored, and the reference would not be
        // upright.
        reader.setAutoTransform(true);
        QImage reference = reader.read().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        // Has to stop the test on a mismatch: the loops below use the reference's size to index
        // the rows of both images.
        ASSERT_EQ(result.bitmap.size(), reference.size()) << o;
        EXPECT_EQ(result.rect, QRectF(QPointF(0, 0), QSizeF(reference.size()))) << o;
        // Both come from the same decoder; the profile conversion (sRGB to sRGB)
        // may move a value by a step or two.
        int worst = 0;
        for (int y = 0; y < reference.height(); y += 3) {
            const uchar* a = result.bitmap.constScanLine(y);
            const uchar* b = reference.constScanLine(y);
            for (int x = 0; x < reference.width() * 4; ++x) {
                worst = std::max(worst, std::abs(int(a[x]) - int(b[x])));
            }
        }
        EXPECT_LE(worst, 3) << "orientation " << o;
    }
}

TEST(SourceRenderer, WhatCannotBeReadGivesNoBitmap)
{
    kalvio::test::TempDir tmp;
    const std::string text = tmp.file("notes.jpg");
    FILE* f = std::fopen(text.c_str(), "w");
    std::fputs("not a photo", f);
    std::fclose(f);
    for (const std::string& path : {text, tmp.file("missing.jpg")}) {
        const RenderResult result = SourceRenderer::render(path, false);
        EXPECT_TRUE(result.bitmap.isNull()) << path;
        EXPECT_FALSE(result.error.isEmpty()) << path;
    }
}

// A stated size that disagrees with the pixels: the bitmap still has the
// stated size, drawn once more as a plain draw, and the log says so.
TEST(SourceRenderer, AStatedSizeThatDisagreesFallsBackToAPlainDraw)
{
    QImage pixels(4, 2, QImage::Format_RGB32);
    pixels.fill(Qt::red);
    pixels.setPixel(0, 0, qRgb(0, 0, 255));
    for (const int orientation : {1, 6}) {
        SCOPED_TRACE(orientation);
        kalvio::DecodedImage image;
        image.image = pixels;
        image.width = 4;
        image.height = 2;
        image.model = kalvio::ColorModel::RGB;
        image.components = 3;
        SystemLogCapture log;
        // The image's own fields agree with its pixels. What disagrees is the 5 x 5 rectangle,
        // which fits neither 4 x 2 nor 2 x 4.
        const QImage bitmap =
            SourceRenderer::drawBitmap(QRectF(0, 0, 5, 5), image, orientation, false);
        ASSERT_EQ(bitmap.size(), QSize(5, 5));
        EXPECT_TRUE(log.contains(QStringLiteral("CGBitmapContextCreate fall back to")));
        // The upright picture sits at the top left; the rest stays transparent.
        const QSize upright = orientation == 1 ? QSize(4, 2) : QSize(2, 4);
        // The last pixel is (3, 1) or (1, 3). Each lies outside the other orientation's picture,
        // so a missing turn would show as transparent.
        EXPECT_EQ(qAlpha(bitmap.pixel(upright.width() - 1, upright.height() - 1)), 255);
        EXPECT_EQ(qAlpha(bitmap.pixel(4, 4)), 0);
        // Orientation 6 puts the stored top-left pixel at the top right.
        const QPoint blue = orientation == 1 ? QPoint(0, 0) : QPoint(1, 0);
        EXPECT_EQ(QColor(bitmap.pixel(blue)).blue(), 255);
    }
}
