// SPDX-License-Identifier: GPL-3.0-or-later
// Both views with a real photo, the way the main window stacks them, grabbed to
// PNG at several slit positions and two window widths. The files go to
// $KALVIO_SCREENSHOT_DIR when it is set (to look at them), else to a temporary
// folder that is removed afterwards.
#include "ViewTestHelpers.h"
#include "support/TestPhotos.h"
#include "views/CompareGeometry.h"
#include "views/PictureCompareView.h"
#include "views/PictureInfoView.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kalvio;

using namespace viewtest;

namespace
{

// The dictionary the renderer would deliver for this photo (values as its
// EXIF block stores them).
QVariantMap canonMetadata()
{
    // The strip gets these figures, not anything read from the decoded photo, so they have to
    // change together with the file used below.
    return {
        {"PixelWidth", 5760},
        {"PixelHeight", 3840},
        {"Orientation", 1},
        {"{TIFF}", QVariantMap{{"Model", "Canon EOS 5D Mark III"}, {"Make", "Canon"}}},
        {"{Exif}", QVariantMap{{"ISOSpeedRatings", QVariantList{1000}},
                               {"FNumber", 2.8},
                               {"ExposureTime", 1.0 / 200},
                               {"ExposureBiasValue", -1.0 / 3},
                               {"FocalLength", 35.0},
                               {"MaxApertureValue", 3.0}}},
        {"{ExifAux}", QVariantMap{{"LensModel", "EF24-70mm f/2.8L USM"},
                                  {"LensInfo", QVariantList{24.0, 70.0, 0.0, 0.0}}}},
    };
}

// A stand-in for the optimized file: the photo encoded again at quality 75.
QImage reencoded(const QImage& image)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(75);
    // A failed encode gives a null image, which the caller's assertion catches.
    if (!writer.write(image)) {
        return {};
    }
    return QImage::fromData(buffer.data(), "JPEG");
}

class ViewsScreenshot : public testing::Test
{
protected:
    QString outputDir() const
    {
        const QByteArray dir = qgetenv("KALVIO_SCREENSHOT_DIR");
        // An empty value counts as unset. A folder that cannot be created shows up later, when
        // saving the picture fails.
        if (!dir.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(dir));
            return QString::fromLocal8Bit(dir);
        }
        return QString::fromStdString(mTemp.str());
    }

    // Belongs to the fixture, so the folder lasts until the test body has saved its pictures.
    kalvio::test::TempDir mTemp;
};

TEST_F(ViewsScreenshot, RealPhotoAtThreeSlitPositions)
{
    KALVIO_REQUIRE_PHOTOS();
    QImageReader reader(
        QString::fromStdString(kalvio::test::photo("canon_eos_5d_mark_iii_22mp.jpg")));
    // Has to be set before read() to apply the orientation stored in the file.
    reader.setAutoTransform(true);
    const QImage before = reader.read();
    ASSERT_FALSE(before.isNull()) << reader.errorString().toStdString();
    const QImage after = reencoded(before);
    ASSERT_FALSE(after.isNull());

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // With no margins or spacing the compare view begins at the window's top left corner, so
    // pixels of the grabbed window can be looked up in the compare view's own coordinates below.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The layout makes both views children of the window, which then deletes them.
    auto* compare = new PictureCompareView;
    auto* info = new PictureInfoView;
    info->setFixedHeight(60);
    layout->addWidget(compare, 1);
    layout->addWidget(info);
    compare->setBeforeImage(before);
    compare->setAfterImage(after);
    compare->setBeforeSize(QStringLiteral("7.6 MB"));
    compare->setAfterSize(QStringLiteral("1.9 MB"));
    info->setMetadata(canonMetadata());

    for (const QSize size : {QSize(1200, 860), QSize(560, 860)}) {
        window.resize(size);
        window.show();
        for (const std::int64_t slit : {20, 50, 80}) {
            compare->setSlitPosition(slit);
            compare->updateImage();
            const QImage shot = window.grab().toImage();
            // Gives names such as compare-view-560w-slit20.png, so the six pictures do not
            // overwrite each other.
            const QString name = QStringLiteral("%1/compare-view-%2w-slit%3.png")
                                     .arg(outputDir())
                                     .arg(size.width())
                                     .arg(slit);
            ASSERT_TRUE(shot.save(name)) << name.toStdString();

            // Works out the line's column from the view's present size. A 5760 x 3840 image in a
            // 560 x 800 view at slit 50 splits at column 2880 with a scale of about 0.097, so the
            // line falls near column 280.
            const auto x = static_cast<int>(
                CompareGeometry::compute(QSizeF(compare->size()), QSizeF(before.size()), slit)
                    .slitX);
            // The picture is centred, so the middle row crosses it even when bands are left above
            // and below.
            const int middle = compare->height() / 2;
            EXPECT_TRUE(isWhite(shot.pixel(x, middle))) << "slit " << slit;
            // Samples halfway across each part: with the line at 600 in a view 1200 wide, columns
            // 300 and 900.
            EXPECT_FALSE(isMidGray(shot.pixel(x / 2, middle)));
            EXPECT_FALSE(isMidGray(shot.pixel((x + compare->width()) / 2, middle)));
            EXPECT_GE(info->drawnLines().size(), 2);
        }
    }
}

} // namespace
