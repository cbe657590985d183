// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/PictureCompareView.h"
#include "ViewTestHelpers.h"
#include "support/TestPhotos.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QFontMetricsF>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

using namespace kalvio;

using namespace viewtest;

namespace
{

// What the view shows, as the screen would get it.
QImage shown(PictureCompareView& view)
{
    view.updateImage();
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int expectedSlitColumn(int width, std::int64_t slit)
{
    return static_cast<int>(static_cast<double>(slit) / 100.0 * width);
}

// Whether any pixel in the rectangle is neither mid gray nor white: text or
// its shadow.
bool hasInk(const QImage& image, QRect area)
{
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (!isMidGray(p) && !isWhite(p)) {
                return true;
            }
        }
    }
    return false;
}

// The band of a label whose text box has its lower edge `above` points over
// the bottom of a view of height `h`.
QRect labelBand(int left, int right, int h, int above)
{
    const int lineHeight = 16;
    return QRect(QPoint(left, h - above - lineHeight), QPoint(right, h - above - 1));
}

struct EmptyCase {
    int width;
    int height;
    std::int64_t slit;
};

class EmptyCompareView : public testing::TestWithParam<EmptyCase>
{
};

TEST_P(EmptyCompareView, IsGrayWithWhiteSlitAndLowLabels)
{
    const EmptyCase c = GetParam();
    PictureCompareView view;
    view.resize(c.width, c.height);
    view.setSlitPosition(c.slit);
    const QImage picture = shown(view);
    const int slit = expectedSlitColumn(c.width, c.slit);
    for (int y = 0; y < c.height; ++y) {
        ASSERT_TRUE(isWhite(picture.pixel(slit, y))) << "row " << y;
    }
    // Above the labels everything but the slit is gray.
    for (int y = 0; y < c.height - 40; ++y) {
        for (int x = 0; x < c.width; ++x) {
            if (x != slit) {
                ASSERT_TRUE(isMidGray(picture.pixel(x, y))) << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(hasInk(picture, labelBand(slit - 60, slit - 3, c.height, 3)));
    EXPECT_TRUE(hasInk(picture, labelBand(slit + 4, slit + 60, c.height, 3)));
    EXPECT_FALSE(hasInk(picture, labelBand(0, c.width - 1, c.height, 23)));
    // Nothing of "Before" reaches into the 5 points left of the slit but its
    // shadow's one-point offset.
    EXPECT_FALSE(hasInk(picture, QRect(slit - 3, 0, 3, c.height)));
}

INSTANTIATE_TEST_SUITE_P(SlitPositions, EmptyCompareView,
                         testing::Values(EmptyCase{200, 100, 33}, EmptyCase{201, 120, 50},
                                         EmptyCase{333, 90, 77}, EmptyCase{640, 100, 90}));

TEST(PictureCompareView, StartsWithSlitAt33)
{
    PictureCompareView view;
    EXPECT_EQ(view.slitPosition(), 33);
}

TEST(PictureCompareView, SmallerImageIsCentredUnscaledAroundTheGap)
{
    PictureCompareView view;
    view.resize(200, 100);
    view.setSlitPosition(50);
    view.setBeforeImage(columnCodedImage(100, 60, 10));
    view.setAfterImage(columnCodedImage(100, 60, 200));
    const QImage picture = shown(view);
    const int row = 40; // image rows are 20..79; the labels sit lower
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(picture.pixel(50 + i, row), qRgb(i, 10, 40)) << "left column " << i;
    }
    EXPECT_TRUE(isWhite(picture.pixel(100, row)));
    for (int j = 0; j < 49; ++j) {
        ASSERT_EQ(picture.pixel(101 + j, row), qRgb(51 + j, 200, 40)) << "right column " << j;
    }
    EXPECT_TRUE(isMidGray(picture.pixel(48, row)));
    EXPECT_TRUE(isMidGray(picture.pixel(150, row)));
    EXPECT_TRUE(isMidGray(picture.pixel(60, 19)));
    EXPECT_EQ(picture.pixel(60, 20), qRgb(10, 10, 40));
    EXPECT_EQ(picture.pixel(120, 79), qRgb(70, 200, 40));
    EXPECT_TRUE(isMidGray(picture.pixel(120, 80)));
}

TEST(PictureCompareView, LargerImageIsScaledToRoundedUpSize)
{
    PictureCompareView view;
    view.resize(100, 100);
    view.setSlitPosition(50);
    view.setBeforeImage(solidImage(300, 100, Qt::red));
    view.setAfterImage(solidImage(300, 100, Qt::blue));
    const QImage picture = shown(view);
    // 300 x 100 at a third is 100 x 33.3, shown 100 x 34: rows 33..66.
    for (int y = 33; y <= 66; ++y) {
        ASSERT_EQ(picture.pixel(20, y), qRgb(255, 0, 0)) << "row " << y;
        ASSERT_EQ(picture.pixel(80, y), qRgb(0, 0, 255)) << "row " << y;
    }
    EXPECT_TRUE(isMidGray(picture.pixel(20, 32)));
    EXPECT_TRUE(isMidGray(picture.pixel(20, 67)));
    EXPECT_EQ(picture.pixel(0, 50), qRgb(255, 0, 0));
    EXPECT_EQ(picture.pixel(49, 50), qRgb(255, 0, 0));
    EXPECT_TRUE(isWhite(picture.pixel(50, 50)));
    EXPECT_EQ(picture.pixel(51, 50), qRgb(0, 0, 255));
    EXPECT_EQ(picture.pixel(99, 50), qRgb(0, 0, 255));
}

TEST(PictureCompareView, ExactFitIsOneToOneWithoutGap)
{
    PictureCompareView view;
    view.resize(200, 100);
    view.setSlitPosition(50);
    view.setBeforeImage(columnCodedImage(200, 50, 10));
    view.setAfterImage(columnCodedImage(200, 50, 200));
    const QImage picture = shown(view);
    EXPECT_EQ(picture.pixel(99, 40), qRgb(99, 10, 40));
    EXPECT_TRUE(isWhite(picture.pixel(100, 40)));
    // The right part starts at the slit with the column after the split.
    for (int j = 1; j < 99; ++j) {
        ASSERT_EQ(picture.pixel(100 + j, 40), qRgb(101 + j, 200, 40)) << "right column " << j;
    }
}

TEST(PictureCompareView, SlitAtZeroShowsOnlyTheRightPart)
{
    PictureCompareView view;
    view.resize(200, 100);
    view.setSlitPosition(0);
    view.setBeforeImage(columnCodedImage(100, 60, 10));
    view.setAfterImage(columnCodedImage(100, 60, 200));
    const QImage picture = shown(view);
    EXPECT_TRUE(isMidGray(picture.pixel(48, 40)));
    EXPECT_TRUE(isWhite(picture.pixel(50, 40)));
    for (int j = 0; j < 99; ++j) {
        ASSERT_EQ(picture.pixel(51 + j, 40), qRgb(1 + j, 200, 40)) << "right column " << j;
    }
    EXPECT_TRUE(isMidGray(picture.pixel(150, 40)));
}

TEST(PictureCompareView, SlitAtHundredShowsOnlyTheLeftPart)
{
    PictureCompareView view;
    view.resize(200, 100);
    view.setSlitPosition(100);
    view.setBeforeImage(columnCodedImage(100, 60, 10));
    view.setAfterImage(columnCodedImage(100, 60, 200));
    const QImage picture = shown(view);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(picture.pixel(50 + i, 40), qRgb(i, 10, 40)) << "left column " << i;
    }
    EXPECT_TRUE(isWhite(picture.pixel(150, 40)));
    EXPECT_TRUE(isMidGray(picture.pixel(151, 40)));
}

TEST(PictureCompareView, SlitOutsideTheRangeDrawsOnlyInsideImageAndCanvas)
{
    PictureCompareView view;
    view.resize(200, 100);
    view.setBeforeImage(columnCodedImage(100, 60, 10));
    view.setAfterImage(columnCodedImage(100, 60, 200));
    view.setSlitPosition(-20);
    QImage picture = shown(view);
    EXPECT_TRUE(isWhite(picture.pixel(30, 10)));
    for (int j = 0; j < 100; ++j) {
        ASSERT_EQ(picture.pixel(50 + j, 40), qRgb(j, 200, 40)) << "right column " << j;
    }
    view.setSlitPosition(250);
    picture = shown(view);
    for (int x = 0; x < 200; ++x) {
        ASSERT_FALSE(isWhite(picture.pixel(x, 10))) << "column " << x;
    }
    EXPECT_TRUE(isMidGray(picture.pixel(170, 40)));
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(picture.pixel(50 + i, 40), qRgb(i, 10, 40)) << "left column " << i;
    }
}

TEST(PictureCompareView, ZeroSizedViewKeepsItsPicture)
{
    for (const QSize size : {QSize(0, 100), QSize(100, 0), QSize(0, 0)}) {
        PictureCompareView view;
        const QImage before = solidImage(10, 10, Qt::green);
        view.setImage(before);
        view.resize(size);
        view.updateImage();
        EXPECT_EQ(view.image().cacheKey(), before.cacheKey())
            << size.width() << "x" << size.height();
    }
}

struct LabelCase {
    const char* name;
    QString beforeSize;
    QString afterSize;
    bool upperLeft;
    bool upperRight;
};

class CompareLabels : public testing::TestWithParam<LabelCase>
{
};

// A size text takes the low place and lifts its label by 20 points; an empty
// text counts as none.
TEST_P(CompareLabels, SitLowOrLiftedBySizeText)
{
    const LabelCase& c = GetParam();
    PictureCompareView view;
    view.resize(300, 120);
    view.setSlitPosition(50);
    view.setBeforeSize(c.beforeSize);
    view.setAfterSize(c.afterSize);
    const QImage picture = shown(view);
    EXPECT_EQ(hasInk(picture, labelBand(60, 146, 120, 23)), c.upperLeft);
    EXPECT_EQ(hasInk(picture, labelBand(154, 240, 120, 23)), c.upperRight);
    EXPECT_TRUE(hasInk(picture, labelBand(60, 146, 120, 3)));
    EXPECT_TRUE(hasInk(picture, labelBand(154, 240, 120, 3)));
}

INSTANTIATE_TEST_SUITE_P(SizeTexts, CompareLabels,
                         testing::Values(LabelCase{"Both", "2 MB", "512 KB", true, true},
                                         LabelCase{"BeforeOnly", "2 MB", "", true, false},
                                         LabelCase{"AfterOnly", "", "512 KB", false, true},
                                         LabelCase{"EmptyTexts", "", "", false, false}),
                         [](const testing::TestParamInfo<LabelCase>& info) {
                             return std::string(info.param.name);
                         });

// Mouse gestures: a list of events, each at a horizontal position, and the
// slit expected after the whole gesture.
struct MouseStep {
    QEvent::Type type;
    double x;
};

struct GestureCase {
    const char* name;
    std::vector<MouseStep> steps;
    std::int64_t slit;
};

void send(QWidget& widget, const MouseStep& step)
{
    const Qt::MouseButton button = step.type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held =
        step.type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const QPointF local(step.x, 50);
    QMouseEvent event(step.type, local, widget.mapToGlobal(local), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

class SlitGestures : public testing::TestWithParam<GestureCase>
{
};

TEST_P(SlitGestures, MoveTheSlit)
{
    const GestureCase& c = GetParam();
    PictureCompareView view;
    view.resize(200, 100);
    for (const MouseStep& step : c.steps) {
        send(view, step);
    }
    EXPECT_EQ(view.slitPosition(), c.slit);
}

constexpr auto kPress = QEvent::MouseButtonPress;
constexpr auto kMove = QEvent::MouseMove;
constexpr auto kRelease = QEvent::MouseButtonRelease;

INSTANTIATE_TEST_SUITE_P(
    Gestures, SlitGestures,
    testing::Values(
        GestureCase{"PressAloneChangesNothing", {{kPress, 150}}, 33},
        GestureCase{"ClickMovesToRelease", {{kPress, 10}, {kRelease, 100}}, 50},
        GestureCase{"DragFollowsPointer", {{kPress, 10}, {kMove, 50}, {kRelease, 121}}, 60},
        GestureCase{"DragPastLeftEdge", {{kPress, 10}, {kMove, -21}, {kRelease, -20}}, -10},
        GestureCase{"DragPastRightEdge", {{kPress, 10}, {kRelease, 260}}, 130},
        GestureCase{"MoveWithoutPressIgnored", {{kMove, 180}}, 33}),
    [](const testing::TestParamInfo<GestureCase>& info) { return std::string(info.param.name); });

TEST(PictureCompareView, DragRecomposesAtEveryStep)
{
    PictureCompareView view;
    view.resize(200, 100);
    send(view, {kPress, 10});
    send(view, {kMove, 50});
    EXPECT_TRUE(isWhite(view.image().pixel(50, 10)));
    send(view, {kRelease, 140});
    EXPECT_TRUE(isWhite(view.image().pixel(140, 10)));
    EXPECT_TRUE(isMidGray(view.image().pixel(50, 10)));
}

// A loader prepares the display copy on its own thread and hands it over;
// another thread may also ask for the redraw, which runs on the main thread.
TEST(PictureCompareView, APictureMadeReadyElsewhereShowsOnceHandedOver)
{
    PictureCompareView view;
    view.resize(120, 80);
    const DisplayTarget target = view.displayTarget();
    DisplayImage ready;
    std::thread loader([&ready, &target] {
        const QImage red = solidImage(60, 40, Qt::red);
        ready.set(red, target.pixelScaleFor(red.size()));
    });
    loader.join();
    view.setBeforeImage(std::move(ready));
    view.setBeforeSize(QStringLiteral("1 MB"));
    std::thread worker([&view] { view.requestUpdateImage(); });
    worker.join();
    EXPECT_TRUE(view.image().isNull());
    EXPECT_TRUE(QTest::qWaitFor([&view] { return !view.image().isNull(); }, 5000));
    EXPECT_EQ(view.image().pixel(40, 40), qRgb(255, 0, 0));
}

struct DropCase {
    const char* name;
    std::vector<const char*> files;
    bool accepted;
};

class DropRules : public testing::TestWithParam<DropCase>
{
protected:
    // Files whose content matches their purpose; "png_named.txt" is a PNG
    // whose name says otherwise, since the type is judged by content.
    void SetUp() override
    {
        ASSERT_TRUE(solidImage(8, 8, Qt::red).save(QString::fromStdString(mDir.file("a.png"))));
        ASSERT_TRUE(solidImage(8, 8, Qt::red).save(QString::fromStdString(mDir.file("b.jpg"))));
        ASSERT_TRUE(solidImage(8, 8, Qt::red)
                        .save(QString::fromStdString(mDir.file("png_named.txt")), "PNG"));
        QFile text(QString::fromStdString(mDir.file("notes.txt")));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("plain words\n");
    }

    QMimeData* mimeFor(const std::vector<const char*>& files) const
    {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const char* name : files) {
            urls.append(QString(name).startsWith("http")
                            ? QUrl(QString(name))
                            : QUrl::fromLocalFile(QString::fromStdString(mDir.file(name))));
        }
        data->setUrls(urls);
        return data;
    }

    kalvio::PathList localPaths(const std::vector<const char*>& files) const
    {
        kalvio::PathList paths;
        for (const char* name : files) {
            if (!QString(name).startsWith("http")) {
                paths.emplace_back(mDir.file(name));
            }
        }
        return paths;
    }

    kalvio::test::TempDir mDir;
};

TEST_P(DropRules, AcceptJpegOrPngAndPassEveryFile)
{
    const DropCase& c = GetParam();
    PictureCompareView view;
    view.resize(100, 100);
    QSignalSpy dropped(&view, &PictureCompareView::filesDropped);
    std::unique_ptr<QMimeData> data(mimeFor(c.files));

    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, data.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &enter);
    EXPECT_EQ(enter.isAccepted(), c.accepted);
    if (!c.accepted) {
        return;
    }
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_EQ(dropped.count(), 1);
    EXPECT_EQ(dropped.at(0).at(0).value<kalvio::PathList>(), localPaths(c.files));
}

INSTANTIATE_TEST_SUITE_P(
    Drags, DropRules,
    testing::Values(DropCase{"TextOnlyRefused", {"notes.txt"}, false},
                    DropCase{"NothingRefused", {}, false},
                    DropCase{"WebAddressRefused", {"https://example.org/a.png"}, false},
                    DropCase{"PngAndTextBothPassed", {"a.png", "notes.txt"}, true},
                    DropCase{"TextThenJpeg", {"notes.txt", "b.jpg"}, true},
                    DropCase{"PngByContent", {"png_named.txt"}, true},
                    DropCase{
                        "WebAddressSkippedOnDrop", {"b.jpg", "https://example.org/a.png"}, true}),
    [](const testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

} // namespace

namespace
{

// Codes each pixel's position: red x % 256, blue y % 256, green the picture's tag.
QImage positionCodedImage(int width, int height, int tag)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            row[x] = qRgb(x % 256, tag, y % 256);
        }
    }
    return image;
}

// A 200 x 150 view of a photo of `photo` pixels whose pictures are
// position-coded copies of 400 x 300.
void showCopies(PictureCompareView& view, QSize photo, std::int64_t slit, bool after)
{
    view.resize(200, 150);
    view.setSlitPosition(slit);
    view.setPhotoSize(photo);
    view.setBeforeImage(positionCodedImage(400, 300, 10));
    if (after) {
        view.setAfterImage(positionCodedImage(400, 300, 200));
    }
}

} // namespace

// 100 % shows one photo pixel per device pixel around the chosen point, the
// two halves showing the same photo pixels either side of the slit; panning
// moves both; fit comes back.
TEST(PictureCompareView, ZoomShowsBothHalvesOfTheSamePixels)
{
    PictureCompareView view;
    showCopies(view, QSize(400, 300), 50, true);
    QSignalSpy zoomed(&view, &PictureCompareView::zoomChanged);

    // Fit: the 400 x 300 picture at half size; view (100, 75) shows (200, 150).
    EXPECT_EQ(view.imagePointAt(QPointF(100, 75)), QPointF(200, 150));
    view.zoomToActualSize(QPointF(100, 75));
    ASSERT_TRUE(view.isZoomed());
    EXPECT_EQ(zoomed.count(), 1);
    QImage picture = shown(view);
    // Left of the slit (view x 100) the before picture, right of it the
    // after picture, both one to one around (200, 150).
    EXPECT_EQ(picture.pixel(50, 40), qRgb(150, 10, 115));
    EXPECT_EQ(picture.pixel(150, 40), qRgb(250, 200, 115));
    EXPECT_TRUE(isWhite(picture.pixel(100, 40)));

    view.pan(QPointF(30, -10)); // the picture follows the pointer
    picture = shown(view);
    EXPECT_EQ(picture.pixel(50, 40), qRgb(120, 10, 125));
    EXPECT_EQ(picture.pixel(150, 40), qRgb(220, 200, 125));

    // Panned past the edge, the picture stops at it.
    view.pan(QPointF(1000, 1000));
    picture = shown(view);
    EXPECT_EQ(picture.pixel(0, 0), qRgb(0, 10, 0));

    view.zoomToFit();
    EXPECT_FALSE(view.isZoomed());
    EXPECT_EQ(zoomed.count(), 2);
    EXPECT_EQ(zoomed.at(1).at(0).toBool(), false);
}

// The pictures may be smaller copies of the photo: 100 % still means one
// photo pixel per device pixel, so a half-size copy is drawn twice as large.
// Double click and the keys 1 and 0 switch.
TEST(PictureCompareView, ZoomRefersToThePhotoNotToItsCopy)
{
    PictureCompareView view;
    showCopies(view, QSize(800, 600), 100, false);
    QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(100, 75));
    ASSERT_TRUE(view.isZoomed());
    const QImage picture = shown(view);
    // Two view pixels per copy pixel around the copy's (200, 150).
    EXPECT_EQ(qRed(picture.pixel(40, 75)), 170);
    EXPECT_EQ(qRed(picture.pixel(42, 75)), 171);
    QTest::keyClick(&view, Qt::Key_0);
    EXPECT_FALSE(view.isZoomed());
    QTest::keyClick(&view, Qt::Key_1);
    EXPECT_TRUE(view.isZoomed());
    QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(100, 75));
    EXPECT_FALSE(view.isZoomed());
}

// The slit goes where the pointer is over the photo as it is drawn: centred
// and narrower than the view, or scaled down into it. A click puts it under
// the pointer; a drag moves it as far as the pointer moves.
TEST(PictureCompareView, TheSlitFollowsThePointerOverThePhotoAsDrawn)
{
    PictureCompareView view;
    view.resize(1400, 600);
    // 500 wide, drawn one to one from x 450 to 950.
    view.setBeforeImage(positionCodedImage(500, 400, 10));
    view.setAfterImage(positionCodedImage(500, 400, 200));
    send(view, {kPress, 900});
    send(view, {kRelease, 900});
    EXPECT_EQ(view.slitPosition(), 90);
    EXPECT_TRUE(isWhite(shown(view).pixel(900, 300)));
    send(view, {kPress, 500});
    send(view, {kMove, 650});
    send(view, {kRelease, 800});
    EXPECT_EQ(view.slitPosition(), 70);
    EXPECT_TRUE(isWhite(shown(view).pixel(800, 300)));

    // 2000 x 1000 scaled by 0.6 into 1200 x 600, from x 100 to 1300.
    view.setBeforeImage(positionCodedImage(2000, 1000, 10));
    view.setAfterImage(positionCodedImage(2000, 1000, 200));
    send(view, {kPress, 700});
    send(view, {kRelease, 700});
    EXPECT_EQ(view.slitPosition(), 50);
    EXPECT_TRUE(isWhite(shown(view).pixel(700, 300)));
}

// The first closer look starts on a reduced copy; when the photo's full
// size arrives for it, the point that was under the pointer stays there.
TEST(PictureCompareView, TheFirstZoomKeepsItsPointWhenTheFullPhotoArrives)
{
    PictureCompareView view;
    showCopies(view, QSize(800, 600), 50, false); // 400 x 300 copies of an 800 x 600 photo
    const QPointF at(60, 40);
    const QPointF onCopy = view.imagePointAt(at);
    view.zoomToActualSize(at);
    EXPECT_EQ(view.imagePointAt(at), onCopy);
    view.setBeforeImage(positionCodedImage(800, 600, 10));
    EXPECT_EQ(view.imagePointAt(at), onCopy * 2);
}

// The keyboard reaches the view with Tab, and the arrows move the slit a
// hundredth of the photo (a tenth with Shift), never past its edges.
TEST(PictureCompareView, TheArrowKeysMoveTheSlit)
{
    PictureCompareView view;
    view.resize(200, 100);
    EXPECT_EQ(view.focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    view.setSlitPosition(50);
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(view.slitPosition(), 51);
    QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(view.slitPosition(), 41);
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
    }
    EXPECT_EQ(view.slitPosition(), 0);
}

// Why a photo has no picture stands alone: no slit and no labels run through
// the words.
TEST(PictureCompareView, AMessageIsShownWithoutSlitOrLabels)
{
    PictureCompareView view;
    view.resize(400, 300);
    view.setSlitPosition(50);
    view.setMessage(QStringLiteral("Kalvio cannot read this photo: the file is empty"));
    const QImage picture = shown(view);
    const int slit = expectedSlitColumn(400, 50);
    EXPECT_TRUE(isMidGray(picture.pixel(slit, 2))) << "no slit line at the top";
    EXPECT_FALSE(hasInk(picture, labelBand(slit - 60, slit + 60, 300, 3))) << "no labels";
    EXPECT_TRUE(hasInk(picture, QRect(24, 24, 352, 252))) << "the message";
}
