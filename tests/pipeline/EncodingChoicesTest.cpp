// SPDX-License-Identifier: GPL-3.0-or-later
// The choices of how photos are written, each held to its promise through
// the batch both front ends run: a size limit lands on the size asked for
// and never enlarges, lossless changes no pixel, a byte limit is never
// exceeded.
#include "pipeline/BatchRunner.h"
#include "pipeline/SourceRenderer.h"
#include "support/DamagedJpeg.h"
#include "support/ExifFixture.h"
#include "support/TestPhotos.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kalvio;

namespace fs = std::filesystem;
using kalvio::test::TempDir;

namespace
{

QString q(const fs::path& p)
{
    return QString::fromStdString(p.string());
}

// Something like a photo: gradients and edges, and noise no encoder can
// drop, so each byte limit below takes some work to meet.
QImage noisyPicture(int width, int height, quint32 seed = 1)
{
    QImage picture = kalvio::test::detailedPicture(width, height);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int n = int(random.bounded(40)) - 20;
            const auto c = [n](int v) {
                return std::clamp(v + n, 0, 255);
            };
            line[x] = qRgb(c(qRed(line[x])), c(qGreen(line[x])), c(qBlue(line[x])));
        }
    }
    return picture;
}

fs::path saveJpeg(const QImage& picture, const fs::path& path, int quality = 92)
{
    EXPECT_TRUE(picture.save(q(path), "JPEG", quality));
    return path;
}

OptimizeSettings into(const fs::path& folder)
{
    OptimizeSettings settings;
    settings.outputFolder = folder;
    return settings;
}

QSize pixelsOf(const fs::path& file)
{
    return QImageReader(q(file)).size();
}

qint64 bytesOf(const fs::path& file)
{
    struct stat st {
    };
    return ::stat(file.c_str(), &st) == 0 ? qint64(st.st_size) : -1;
}

// The picture as libjpeg decodes it, in one layout for comparing.
QImage decoded(const fs::path& file)
{
    return QImage(q(file)).convertToFormat(QImage::Format_RGB888);
}

} // namespace

TEST(SizeLimits, LandOnTheSizeAskedAndNeverEnlarge)
{
    struct Case {
        const char* what;
        QSize source;
        int maxEdge;
        double maxMegapixels;
        QSize expected;
    };
    const Case cases[] = {
        {"landscape to its longest edge", {640, 427}, 320, 0, {320, 214}},
        {"portrait to its longest edge", {300, 500}, 200, 0, {120, 200}},
        {"smaller than the limit: untouched", {200, 150}, 1280, 0, {200, 150}},
        {"exactly the limit: untouched", {320, 200}, 320, 0, {320, 200}},
        {"a megapixel limit", {800, 600}, 0, 0.12, {400, 300}},
        {"both: the tighter wins", {800, 600}, 500, 0.12, {400, 300}},
        {"a pixel limit never enlarges", {100, 80}, 0, 5.0, {100, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const fs::path source =
            saveJpeg(noisyPicture(c.source.width(), c.source.height()), tmp.path() / "in.jpg");
        OptimizeSettings settings = into(tmp.path());
        settings.maxEdge = c.maxEdge;
        settings.maxMegapixels = c.maxMegapixels;
        const PhotoOutcome outcome = BatchRunner::optimizePhoto(source, settings);
        ASSERT_EQ(outcome.status, PhotoOutcome::Status::Optimized) << outcome.reason.toStdString();
        EXPECT_EQ(pixelsOf(outcome.output), c.expected);
        EXPECT_EQ(outcome.pixelSize, c.expected);
        EXPECT_EQ(outcome.resized, c.expected != c.source);
        EXPECT_EQ(outcome.sourcePixels, c.source);
    }
}

// The limit applies to the upright picture: a portrait shot stored sideways
// is limited by its upright height, and a smaller copy of the same look
// comes out of the look encoder as out of the filter.
TEST(SizeLimits, ApplyToTheUprightPictureInEveryEncoding)
{
    TempDir tmp;
    const fs::path source = saveJpeg(noisyPicture(480, 320), tmp.path() / "sideways.jpg");
    kalvio::test::writeExif(source.string(), {{"Exif.Image.Orientation", "6"}});
    for (const std::optional<double> look : {std::optional<double>(), std::optional(1.5)}) {
        SCOPED_TRACE(look ? "look" : "filter");
        OptimizeSettings settings = into(tmp.path());
        settings.maxEdge = 240;
        settings.targetLook = look;
        const PhotoOutcome outcome = BatchRunner::optimizePhoto(source, settings);
        ASSERT_EQ(outcome.status, PhotoOutcome::Status::Optimized) << outcome.reason.toStdString();
        EXPECT_EQ(pixelsOf(outcome.output), QSize(160, 240));
        EXPECT_EQ(outcome.method, look ? PhotoOutcome::Method::Look : PhotoOutcome::Method::Filter);
    }
}

// Every pixel of the output is the source's: JPEG sources are compared as
// libjpeg decodes them, before and after; the file is progressive and no
// larger than a plain encoder's.
TEST(Lossless, OutputsDecodeToTheSourcesPixels)
{
    TempDir tmp;
    struct Case {
        const char* name;
        QImage picture;
    };
    const Case cases[] = {
        {"aligned.jpg", noisyPicture(256, 192)},
        {"ragged.jpg", noisyPicture(250, 187, 2)},
        {"grey.jpg", noisyPicture(200, 120, 3).convertToFormat(QImage::Format_Grayscale8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = saveJpeg(c.picture, tmp.path() / c.name);
        OptimizeSettings settings = into(tmp.path() / "out");
        fs::create_directory(tmp.path() / "out");
        settings.lossless = true;
        const PhotoOutcome outcome = BatchRunner::optimizePhoto(source, settings);
        ASSERT_EQ(outcome.status, PhotoOutcome::Status::Optimized) << outcome.reason.toStdString();
        EXPECT_EQ(outcome.method, PhotoOutcome::Method::Lossless);
        EXPECT_LT(outcome.after, outcome.before);
        EXPECT_EQ(decoded(outcome.output), decoded(source));
        QFile file(q(outcome.output));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains(QByteArray("\xFF\xC2", 2))) << "progressive";
    }
}

// An orientation is applied by moving blocks where the picture's size
// allows it: the output shows the same pixels upright, without a tag. Where
// it does not, the picture and its tag stay as they are, and the outcome
// says so.
TEST(Lossless, TurnsUprightOnlyWhereItIsExact)
{
    TempDir tmp;
    fs::create_directory(tmp.path() / "out");
    OptimizeSettings settings = into(tmp.path() / "out");
    settings.lossless = true;
    settings.cameraData.keep = true;

    // Qt writes 4:2:0: whole 16-pixel MCUs across and down.
    const fs::path aligned = saveJpeg(noisyPicture(256, 160), tmp.path() / "aligned.jpg");
    kalvio::test::writeExif(aligned.string(), {{"Exif.Image.Orientation", "6"}});
    const PhotoOutcome turned = BatchRunner::optimizePhoto(aligned, settings);
    ASSERT_EQ(turned.status, PhotoOutcome::Status::Optimized) << turned.reason.toStdString();
    EXPECT_FALSE(turned.orientationTagKept);
    EXPECT_EQ(pixelsOf(turned.output), QSize(160, 256));
    EXPECT_EQ(kalvio::test::readExif(turned.output.string())["Exif.Image.Orientation"], "1");
    // The turned blocks decode to the upright source within the rounding of
    // the decoder's transform and smooth colour upsampling, which now run
    // the other way over each block (the blocks themselves are exact: see
    // the engine's tests).
    const QImage upright =
        SourceRenderer::decodeUpright(aligned).convertToFormat(QImage::Format_RGB888);
    const QImage written = decoded(turned.output);
    ASSERT_EQ(written.size(), upright.size());
    int worst = 0;
    double total = 0;
    for (int y = 0; y < written.height(); ++y) {
        const uchar* a = written.constScanLine(y);
        const uchar* b = upright.constScanLine(y);
        for (int x = 0; x < written.width() * 3; ++x) {
            worst = std::max(worst, std::abs(int(a[x]) - int(b[x])));
            total += std::abs(int(a[x]) - int(b[x]));
        }
    }
    EXPECT_LE(worst, 4);
    EXPECT_LT(total / (written.width() * written.height() * 3), 0.5);

    const fs::path ragged = saveJpeg(noisyPicture(250, 170), tmp.path() / "ragged.jpg");
    kalvio::test::writeExif(ragged.string(), {{"Exif.Image.Orientation", "6"}});
    const PhotoOutcome kept = BatchRunner::optimizePhoto(ragged, settings);
    ASSERT_EQ(kept.status, PhotoOutcome::Status::Optimized) << kept.reason.toStdString();
    EXPECT_TRUE(kept.orientationTagKept);
    EXPECT_FALSE(kept.note().isEmpty());
    EXPECT_EQ(pixelsOf(kept.output), QSize(250, 170));
    EXPECT_EQ(kalvio::test::readExif(kept.output.string())["Exif.Image.Orientation"], "6");
    EXPECT_EQ(decoded(kept.output), decoded(ragged));

    // Without camera data the tag still goes with pixels stored sideways,
    // alone: they would show sideways without it.
    settings.cameraData = {};
    kalvio::test::writeExif(ragged.string(), {{"Exif.Image.Model", "Test camera"}});
    const PhotoOutcome bare = BatchRunner::optimizePhoto(ragged, settings);
    ASSERT_EQ(bare.status, PhotoOutcome::Status::Optimized) << bare.reason.toStdString();
    EXPECT_TRUE(bare.orientationTagKept);
    const auto exif = kalvio::test::readExif(bare.output.string());
    EXPECT_EQ(exif.count("Exif.Image.Orientation"), 1u);
    EXPECT_EQ(exif.count("Exif.Image.Orientation") ? exif.at("Exif.Image.Orientation") : "", "6");
    EXPECT_EQ(exif.count("Exif.Image.Model"), 0u) << "no camera data asked for";
}

// A photo that is no JPEG has no data to rewrite without loss: it is kept
// as it is, said so; and camera data left out leaves none behind.
TEST(Lossless, KeepsWhatItCannotRewriteAndDropsWhatItIsTold)
{
    TempDir tmp;
    fs::create_directory(tmp.path() / "out");
    OptimizeSettings settings = into(tmp.path() / "out");
    settings.lossless = true;
    const fs::path png = tmp.path() / "picture.png";
    ASSERT_TRUE(noisyPicture(64, 48).save(q(png), "PNG"));
    const PhotoOutcome kept = BatchRunner::optimizePhoto(png, settings);
    ASSERT_EQ(kept.status, PhotoOutcome::Status::Kept) << kept.reason.toStdString();
    EXPECT_TRUE(kept.keptForLossless);
    EXPECT_EQ(kalvio::test::readFile(kept.output), kalvio::test::readFile(png));

    // A JPEG libjpeg reads only past damage has no exact rewrite: the
    // source itself is what changes no pixel.
    const QByteArray bytes = kalvio::test::jpegWithJunkBeforeAMarker(noisyPicture(128, 96));
    ASSERT_FALSE(bytes.isEmpty());
    const fs::path cut = tmp.path() / "junk.jpg";
    {
        QFile file(q(cut));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const PhotoOutcome damaged = BatchRunner::optimizePhoto(cut, settings);
    ASSERT_EQ(damaged.status, PhotoOutcome::Status::Kept) << damaged.reason.toStdString();
    EXPECT_TRUE(damaged.keptForLossless);
    EXPECT_FALSE(damaged.keptBecause.isEmpty());
    EXPECT_EQ(kalvio::test::readFile(damaged.output), bytes.toStdString());

    const fs::path tagged = saveJpeg(noisyPicture(128, 96), tmp.path() / "tagged.jpg");
    kalvio::test::writeExif(tagged.string(), {{"Exif.Image.Model", "Test camera"},
                                              {"Exif.GPSInfo.GPSLatitude", "51/1 15/1 0/1"}});
    const PhotoOutcome bare = BatchRunner::optimizePhoto(tagged, settings);
    ASSERT_EQ(bare.status, PhotoOutcome::Status::Optimized) << bare.reason.toStdString();
    EXPECT_TRUE(kalvio::test::readExif(bare.output.string()).empty());

    settings.cameraData = {true, true};
    const PhotoOutcome located = BatchRunner::optimizePhoto(tagged, settings);
    ASSERT_EQ(located.status, PhotoOutcome::Status::Optimized) << located.reason.toStdString();
    const auto exif = kalvio::test::readExif(located.output.string());
    EXPECT_EQ(exif.count("Exif.Image.Model"), 1u);
    EXPECT_EQ(exif.count("Exif.GPSInfo.GPSLatitude"), 0u);
}

// The limit is met at the closest look that fits, the camera data counted;
// a picture too detailed for the limit at its size is made smaller until
// it fits, and says so.
TEST(ByteLimit, EveryOutputIsAtOrBelowTheLimit)
{
    TempDir tmp;
    const fs::path source = saveJpeg(noisyPicture(640, 480), tmp.path() / "noisy.jpg", 95);
    kalvio::test::writeExif(source.string(), {{"Exif.Image.Model", "Test camera"}});
    for (const qint64 limit : {qint64(60'000), qint64(25'000), qint64(4'000)}) {
        SCOPED_TRACE(limit);
        const fs::path folder = tmp.path() / std::to_string(limit);
        fs::create_directory(folder);
        OptimizeSettings settings = into(folder);
        settings.maxBytes = limit;
        settings.cameraData.keep = true;
        const PhotoOutcome outcome = BatchRunner::optimizePhoto(source, settings);
        ASSERT_EQ(outcome.status, PhotoOutcome::Status::Optimized) << outcome.reason.toStdString();
        EXPECT_EQ(outcome.method, PhotoOutcome::Method::SizeLimit);
        EXPECT_LE(outcome.after, limit);
        EXPECT_EQ(bytesOf(outcome.output), outcome.after);
        // The closest look that fits uses most of what it may.
        if (!outcome.shrunkToFit) {
            EXPECT_GT(outcome.after, limit * 8 / 10);
            EXPECT_EQ(pixelsOf(outcome.output), QSize(640, 480));
        } else {
            EXPECT_LT(pixelsOf(outcome.output).width(), 640);
            EXPECT_FALSE(outcome.note().isEmpty());
        }
    }
}

// A picture too detailed for the limit even at the coarsest look is made
// smaller until it fits, and says so; a limit no JPEG can meet fails with
// the reason and leaves nothing behind.
TEST(ByteLimit, ShrinksWhatCannotFitAndFailsWhatNeverCan)
{
    TempDir tmp;
    const fs::path source = saveJpeg(noisyPicture(1280, 960), tmp.path() / "large.jpg", 95);
    fs::create_directory(tmp.path() / "shrunk");
    OptimizeSettings settings = into(tmp.path() / "shrunk");
    settings.maxBytes = 1500;
    const PhotoOutcome shrunk = BatchRunner::optimizePhoto(source, settings);
    ASSERT_EQ(shrunk.status, PhotoOutcome::Status::Optimized) << shrunk.reason.toStdString();
    EXPECT_TRUE(shrunk.shrunkToFit);
    EXPECT_LE(shrunk.after, 1500);
    const QSize pixels = pixelsOf(shrunk.output);
    EXPECT_LT(pixels.width(), 1280);
    EXPECT_NEAR(double(pixels.width()) / pixels.height(), 4.0 / 3.0, 0.05) << "aspect kept";
    EXPECT_TRUE(shrunk.note().contains(QStringLiteral("to fit 1500 bytes")))
        << shrunk.note().toStdString();

    fs::create_directory(tmp.path() / "never");
    settings.outputFolder = tmp.path() / "never";
    settings.maxBytes = 100; // less than a JPEG's own tables
    const PhotoOutcome never = BatchRunner::optimizePhoto(source, settings);
    EXPECT_EQ(never.status, PhotoOutcome::Status::Failed);
    EXPECT_EQ(never.failure, PhotoOutcome::Failure::OverLimit);
    EXPECT_FALSE(never.reason.isEmpty());
    EXPECT_TRUE(fs::is_empty(tmp.path() / "never"));
}
