// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/PictureInfoView.h"
#include "ViewTestHelpers.h"
#include "fakes/SystemLogCapture.h"
#include "views/PictureInfoLines.h"

#include <QTest>
#include <gtest/gtest.h>
#include <thread>

using namespace kalvio;

namespace
{

// Feeds the info strip a metadata dictionary, paints it into an image, then reads back both the
// pixels and what the view recorded while drawing. Expected texts come from
// PictureInfoLines::build and expected sizes from setupAttributes, so the layout checks follow the
// fonts of the machine. Painting fills in the drawn lines, so a test calls paint() after changing
// the view and before reading them. One case goes through the event loop instead, with a redraw
// requested by a second thread.
QVariantMap photoMetadata()
{
    return {
        {"PixelWidth", 6000},
        {"PixelHeight", 4000},
        {"{TIFF}", QVariantMap{{"Model", "NIKON D750"}, {"Make", "NIKON CORPORATION"}}},
        {"{Exif}", QVariantMap{{"ISOSpeedRatings", QVariantList{100}},
                               {"FNumber", 8.0},
                               {"ExposureTime", 0.004},
                               {"ExposureBiasValue", 0.0},
                               {"FocalLength", 24.0},
                               {"MaxApertureValue", 4.0},
                               {"FocalLenIn35mmFilm", 24}}},
        {"{ExifAux}", QVariantMap{{"LensModel", "24.0-120.0 mm f/4.0"},
                                  {"LensInfo", QVariantList{24.0, 120.0, 4.0, 4.0}}}},
    };
}

double widthOf(const QString& text, float size)
{
    return PictureInfoView::setupAttributes(text, size).size().width();
}

QStringList textsOf(const QList<PictureInfoView::DrawnLine>& lines)
{
    QStringList texts;
    for (const auto& line : lines) {
        texts.append(line.text);
    }
    return texts;
}

// Draws the view once, as the windowing system would.
QImage paint(PictureInfoView& view)
{
    // grab() renders at once, even for a widget that was not shown, so the drawn lines are current
    // on return. The tests index the image with widget coordinates, which holds at a device pixel
    // ratio of 1.
    return view.grab().toImage();
}

TEST(PictureInfoView, WithoutMetadataShowsBackgroundOnly)
{
    for (const bool light : {false, true}) {
        PictureInfoView view;
        view.resize(300, 60);
        // Planted so that the check below proves the paint clears an old label.
        view.setLabelLine1("stale");
        view.setUseLightBackground(light);
        const QImage picture = paint(view);
        // The fractions come out as grey 170 for light and 85 for dark, out of 255.
        const QColor expected = light ? QColor::fromRgbF(2.0 / 3, 2.0 / 3, 2.0 / 3)
                                      : QColor::fromRgbF(1.0 / 3, 1.0 / 3, 1.0 / 3);
        for (const QPoint p : {QPoint(0, 0), QPoint(150, 30), QPoint(299, 59)}) {
            EXPECT_EQ(picture.pixel(p), expected.rgb());
        }
        EXPECT_TRUE(view.drawnLines().isEmpty());
        EXPECT_EQ(view.labelLine1(), QString());
    }
}

TEST(PictureInfoView, StartsDarkWithoutLogging)
{
    PictureInfoView view;
    EXPECT_FALSE(view.useLightBackground());
    EXPECT_FALSE(view.logMetadata());
    EXPECT_FALSE(view.metadata().has_value());
}

TEST(PictureInfoView, WideViewDrawsThreeCentredLines)
{
    PictureInfoView view;
    view.resize(900, 60);
    view.setMetadata(photoMetadata());
    const QImage picture = paint(view);
    const PictureInfoLines built = PictureInfoLines::build(photoMetadata());
    const auto lines = view.drawnLines();
    ASSERT_EQ(textsOf(lines), (QStringList{built.line1, built.line2, built.line3}));
    EXPECT_EQ(view.lable1Len(), built.line1.size());
    EXPECT_EQ(view.lable2Len(), built.line2.size());
    EXPECT_EQ(view.lable3Len(), built.line3.size());
    for (const auto& line : lines) {
        const double w = widthOf(line.text, static_cast<float>(line.fontSize));
        // A text 300 wide would start at (900 - 300) / 2 = 300. The tight tolerance means the view
        // must not round x to whole pixels.
        EXPECT_NEAR(line.bottomLeft.x(), (900 - w) / 2, 1e-9) << line.text.toStdString();
    }
    EXPECT_EQ(lines[0].fontSize, 14);
    EXPECT_EQ(lines[1].fontSize, 12);
    // Line 1 sits just above the middle; each further line one line lower,
    // overlapping by a point.
    const double h1 = PictureInfoView::setupAttributes(lines[0].text, 14).size().height();
    const double h2 = PictureInfoView::setupAttributes(lines[1].text, 12).size().height();
    const double h3 = PictureInfoView::setupAttributes(lines[2].text, 12).size().height();
    EXPECT_NEAR(lines[0].bottomLeft.y(), 60 - (h1 / 6 + 29), 1e-9);
    EXPECT_NEAR(lines[1].bottomLeft.y() - lines[0].bottomLeft.y(), h2 - 1, 1e-9);
    EXPECT_NEAR(lines[2].bottomLeft.y() - lines[1].bottomLeft.y(), h3 - 1, 1e-9);
    // White text is actually drawn in the middle of the strip.
    bool white = false;
    for (int x = 0; x < 900 && !white; ++x) {
        white =
            picture.pixel(x, static_cast<int>(lines[0].bottomLeft.y()) - 6) == qRgb(255, 255, 255);
    }
    EXPECT_TRUE(white);
}

TEST(PictureInfoView, WithoutExifTheModelLineMovesUp)
{
    QVariantMap metadata = photoMetadata();
    metadata.remove("{Exif}");
    PictureInfoView view;
    view.resize(900, 60);
    view.setMetadata(metadata);
    paint(view);
    EXPECT_EQ(textsOf(view.drawnLines()), (QStringList{"Model: NIKON D750", "6000 x 4000"}));
    EXPECT_EQ(view.labelLine1(), QString("Model: NIKON D750"));
    EXPECT_EQ(view.labelLine2(), QString("6000 x 4000"));
    EXPECT_EQ(view.labelLine3(), QString());
    EXPECT_EQ(view.lable3Len(), 0);
}

TEST(PictureInfoView, WithoutAuxiliaryExifLineTwoIsTheModel)
{
    QVariantMap metadata = photoMetadata();
    metadata.remove("{ExifAux}");
    PictureInfoView view;
    view.resize(900, 60);
    view.setMetadata(metadata);
    paint(view);
    ASSERT_EQ(view.drawnLines().size(), 3);
    EXPECT_EQ(view.drawnLines()[1].text, QString("Model: NIKON D750"));
}

// Widths between a line's short and long forms draw the short form.
TEST(PictureInfoView, NarrowViewDrawsShortLines)
{
    const PictureInfoLines built = PictureInfoLines::build(photoMetadata());
    const double long2 = widthOf(built.line2, 12);
    const double short2 = widthOf(built.line2short, 12);
    const double long1 = widthOf(built.line1, 14);
    const double short1 = widthOf(built.line1short, 14);
    // Without these gaps no width could separate the long forms from the short ones.
    ASSERT_LT(short2, long2);
    ASSERT_LT(short1, long1);

    PictureInfoView view;
    view.setMetadata(photoMetadata());
    view.resize(static_cast<int>(std::max(short2, long1)) + 2, 60);
    ASSERT_LT(view.width(), long2);
    paint(view);
    EXPECT_EQ(view.drawnLines()[0].text, built.line1);
    EXPECT_EQ(view.drawnLines()[1].text, built.line2short);
    EXPECT_EQ(view.labelLine2(), built.line2);
    EXPECT_EQ(view.lable2Len(), built.line2short.size());

    view.resize(static_cast<int>(std::max(short1, short2)) + 2, 60);
    ASSERT_LT(view.width(), long1);
    paint(view);
    EXPECT_EQ(view.drawnLines()[0].text, built.line1short);
    EXPECT_EQ(view.labelLine1(), built.line1short);
    EXPECT_EQ(view.lable1Len(), built.line1short.size());
}

struct HeightCase {
    int height;
    int lines;
};

class StripHeights : public testing::TestWithParam<HeightCase>
{
};

TEST_P(StripHeights, DropLineThreeWhenItWouldNotStartAboveTheBottom)
{
    PictureInfoView view;
    view.resize(900, GetParam().height);
    view.setMetadata(photoMetadata());
    paint(view);
    EXPECT_EQ(view.drawnLines().size(), GetParam().lines);
    // The label is set even when the height leaves no room to draw its line.
    EXPECT_EQ(view.labelLine3(), QString("6000 x 4000"));
}

// The change from three lines to two falls somewhere between 60 and 30. At 10 the first two lines
// are still drawn, however little of them fits.
INSTANTIATE_TEST_SUITE_P(Heights, StripHeights,
                         testing::Values(HeightCase{80, 3}, HeightCase{60, 3}, HeightCase{30, 2},
                                         HeightCase{10, 2}));

TEST(PictureInfoView, LogsDictionariesOnEveryRedrawWhenAsked)
{
    SystemLogCapture log;
    PictureInfoView view;
    view.resize(600, 60);
    view.setMetadata(photoMetadata());
    paint(view);
    EXPECT_TRUE(log.lines().isEmpty());

    view.setLogMetadata(true);
    paint(view);
    paint(view);
    const QStringList lines = log.lines();
    // Two paints with three dictionaries each give 6 entries; a dictionary counts as one entry
    // although its text spans several lines.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[0].startsWith("tiff- {"));
    EXPECT_TRUE(lines[0].contains("Model = \"NIKON D750\";"));
    EXPECT_TRUE(lines[1].startsWith("exifAux- {"));
    EXPECT_TRUE(lines[1].contains(
        "LensInfo = (\n        24,\n        120,\n        4,\n        4\n    );"));
    EXPECT_TRUE(lines[2].startsWith("exif- {"));
    EXPECT_TRUE(lines[2].contains("ExposureTime = 0.004;"));
    EXPECT_EQ(lines.mid(3), lines.mid(0, 3));
}

TEST(PictureInfoView, LogsOnlyDictionariesThatArePresent)
{
    SystemLogCapture log;
    PictureInfoView view;
    view.resize(600, 60);
    view.setLogMetadata(true);
    // An empty dictionary counts as present and is logged as bare braces, while the missing two
    // leave no entry.
    view.setMetadata(QVariantMap{{"PixelWidth", 2}, {"PixelHeight", 2}, {"{TIFF}", QVariantMap{}}});
    paint(view);
    EXPECT_EQ(log.lines(), QStringList{"tiff- {\n}"});
}

TEST(PictureInfoView, RedrawRequestFromAnotherThreadRepaints)
{
    PictureInfoView view;
    view.resize(400, 60);
    view.show();
    // A hidden widget gets no paint events from update requests, so the window has to be on screen
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setMetadata(photoMetadata());
    std::thread worker([&view] { view.requestRedraw(); });
    // Joining first means the request has been made and the thread no longer uses the view; the
    // repaint itself needs this thread's event loop, which qWaitFor runs.
    worker.join();
    EXPECT_TRUE(QTest::qWaitFor([&view] { return view.drawnLines().size() == 3; }, 5000));
}

} // namespace

// The strip's text stands out from either background: its colour differs
// strongly in lightness from the background it is drawn on.
TEST(PictureInfoView, TextIsReadableOnEitherBackground)
{
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light);
        PictureInfoView view;
        view.resize(600, 64);
        view.setUseLightBackground(light);
        // No metadata is set, so this pixel is bare background.
        const int background = qGray(paint(view).pixel(1, 1));
        const QColor text = PictureInfoView::setupAttributes("ISO 100", 12, light).color();
        // On a background of 85 the text needs a grey of at least 205; on 170 it must be 50 or
        // darker, as 290 is out of range.
        EXPECT_GE(std::abs(qGray(text.rgb()) - background), 120) << "background " << background;
    }
}
