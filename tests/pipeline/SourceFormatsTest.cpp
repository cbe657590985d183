// SPDX-License-Identifier: GPL-3.0-or-later
// What each format can say beyond plain pixels, and what becomes of it.
// Transparency: one rule for every format, it comes out white, as it shows on
// a page. The same picture (a red left half, a transparent right half) is
// written in each way a format says so: an alpha channel, a palette entry
// (PNG tRNS, GIF), a grey key (PNG tRNS), WebP's alpha (lossless and lossy).
// Animations: kept as they are, unless stills are asked for.
#include "pipeline/BatchRunner.h"
#include "support/TestPhotos.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace kalvio;
namespace fs = std::filesystem;

namespace
{

// Large and noisy enough that its JPEG is smaller than the source, so that
// the output is the JPEG, not a copy of the source.
constexpr int kSide = 256;
const QRgb kRed = qRgb(150, 40, 40);

// The opaque half's grain, 0 to 63.
constexpr int kGrains = 64;
int grain(int x, int y)
{
    quint32 h = quint32(x) * 374761393u + quint32(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return int(h ^ (h >> 16)) & (kGrains - 1);
}

QRgb redWith(int g)
{
    return qRgb(qRed(kRed) + g, qGreen(kRed) + g, qBlue(kRed) + g);
}

bool writeBytes(const fs::path& path, const QByteArray& bytes)
{
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The picture as 32-bit straight alpha.
QImage halfTransparent()
{
    QImage image(kSide, kSide, QImage::Format_ARGB32);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            image.setPixel(x, y, x < kSide / 2 ? redWith(grain(x, y)) : qRgba(0, 0, 0, 0));
        }
    }
    return image;
}

// Indexes below kGrains red with grain, kGrains transparent.
QImage halfTransparentPalette()
{
    QImage image(kSide, kSide, QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (int g = 0; g < kGrains; ++g) {
        colours << redWith(g);
    }
    colours << qRgba(0, 0, 0, 0);
    image.setColorTable(colours);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            image.setPixel(x, y, x < kSide / 2 ? uint(grain(x, y)) : uint(kGrains));
        }
    }
    return image;
}

quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

QByteArray pngChunk(const char* type, const QByteArray& data)
{
    QByteArray body = QByteArray(type, 4) + data;
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    chunk += body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(body), crc.data());
    return chunk + crc;
}

// A greyscale PNG whose key grey (tRNS) is transparent: Qt writes none, so
// it is put together here. Left half grey 60 with grain, right half the
// key, 200.
QByteArray greyKeyPng()
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(kSide, header.data());
    qToBigEndian<quint32>(kSide, header.data() + 4);
    header[8] = 8; // bits
    header[9] = 0; // greyscale
    QByteArray rows;
    for (int y = 0; y < kSide; ++y) {
        rows += '\0'; // no filter
        for (int x = 0; x < kSide / 2; ++x) {
            rows += char(60 + grain(x, y));
        }
        rows += QByteArray(kSide / 2, char(200));
    }
    const QByteArray zlib = qCompress(rows).mid(4); // without Qt's length prefix
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("tRNS", QByteArray("\x00\xc8", 2)) + pngChunk("IDAT", zlib) +
           pngChunk("IEND", {});
}

// A GIF of `frames` frames: colours below kGrains red with grain, kGrains
// transparent (a graphic control extension). Qt writes no GIF. The LZW stream
// starts over after every two pixels, so every code stays eight bits wide.
QByteArray transparentGif(int frames = 1)
{
    QByteArray gif("GIF89a");
    auto put16 = [&gif](int v) {
        gif += char(v & 0xFF);
        gif += char(v >> 8);
    };
    put16(kSide);
    put16(kSide);
    gif += char(0x86); // a global colour table of 128 entries
    gif += char(0);
    gif += char(0);
    for (int i = 0; i < 128; ++i) {
        const QRgb c = i < kGrains ? redWith(i) : qRgb(0, 0, 0);
        gif += char(qRed(c));
        gif += char(qGreen(c));
        gif += char(qBlue(c));
    }
    for (int frame = 0; frame < frames; ++frame) {
        // Colour 1 is transparent; a tenth of a second per frame.
        gif += QByteArray("\x21\xf9\x04\x01\x0a\x00\x40\x00", 8);
        gif += char(0x2C);
        put16(0);
        put16(0);
        put16(kSide);
        put16(kSide);
        gif += char(0);
        gif += char(7); // the smallest code size
        std::vector<int> codes;
        constexpr int clear = 128;
        constexpr int end = 129;
        for (int i = 0; i < kSide * kSide; ++i) {
            if (i % 2 == 0) {
                codes.push_back(clear);
            }
            const int x = i % kSide;
            codes.push_back(x < kSide / 2 ? grain(x, i / kSide) : kGrains);
        }
        codes.push_back(end);
        QByteArray data;
        quint32 bits = 0;
        int count = 0;
        for (const int code : codes) {
            bits |= quint32(code) << count;
            count += 8;
            while (count >= 8) {
                data += char(bits & 0xFF);
                bits >>= 8;
                count -= 8;
            }
        }
        if (count > 0) {
            data += char(bits & 0xFF);
        }
        for (qsizetype at = 0; at < data.size(); at += 255) {
            const QByteArray block = data.mid(at, 255);
            gif += char(block.size());
            gif += block;
        }
        gif += char(0);
    }
    gif += char(0x3B);
    return gif;
}

bool writeWith(const QImage& image, const fs::path& path, const char* format, int quality = -1)
{
    QImageWriter writer(QString::fromStdString(path.string()), format);
    if (quality >= 0) {
        writer.setQuality(quality);
    }
    return writer.write(image);
}

struct Case {
    const char* what;
    const char* name;
    std::function<bool(const fs::path&)> write;
    QRgb opaque; // what the left half is
};

} // namespace

TEST(Transparency, EveryFormatComesOutOnWhite)
{
    const std::vector<Case> cases = {
        {"RGBA PNG", "rgba.png",
         [](const fs::path& p) { return writeWith(halfTransparent(), p, "png"); }, kRed},
        {"palette PNG with tRNS", "palette.png",
         [](const fs::path& p) { return writeWith(halfTransparentPalette(), p, "png"); }, kRed},
        {"grey PNG with tRNS", "grey.png",
         [](const fs::path& p) { return writeBytes(p, greyKeyPng()); }, qRgb(60, 60, 60)},
        {"GIF with a transparent colour", "palette.gif",
         [](const fs::path& p) { return writeBytes(p, transparentGif()); }, kRed},
        {"RGBA TIFF", "rgba.tif",
         [](const fs::path& p) { return writeWith(halfTransparent(), p, "tiff"); }, kRed},
        {"lossless WebP with alpha", "lossless.webp",
         [](const fs::path& p) { return writeWith(halfTransparent(), p, "webp", 100); }, kRed},
        {"lossy WebP with alpha", "lossy.webp",
         [](const fs::path& p) { return writeWith(halfTransparent(), p, "webp", 90); }, kRed},
    };
    test::TempDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path source = tmp.path() / c.name;
        ASSERT_TRUE(c.write(source));
        {
            // The file says what it should: Qt's own reader sees the same
            // picture, transparent on the right.
            const QImage check(QString::fromStdString(source.string()));
            ASSERT_FALSE(check.isNull());
            ASSERT_EQ(qAlpha(check.pixel(kSide - 4, kSide / 2)), 0);
        }
        OptimizeSettings settings;
        settings.outputFolder = tmp.path() / "out";
        fs::create_directories(*settings.outputFolder);
        const PhotoOutcome outcome = BatchRunner::optimizePhoto(source, settings);
        ASSERT_FALSE(outcome.failed()) << outcome.reason.toStdString();
        const QImage written(QString::fromStdString(outcome.output.string()));
        ASSERT_EQ(written.size(), QSize(kSide, kSide));
        EXPECT_EQ(outcome.status, PhotoOutcome::Status::Optimized)
            << "the JPEG is the output: " << outcome.before << " -> " << outcome.after;
        // Away from the edge, where the filter blends the halves; the left
        // half's grain averages out over a block.
        for (const int y : {8, kSide / 2, kSide - 24}) {
            const QRgb right = written.pixel(kSide - 8, y);
            EXPECT_GE(std::min({qRed(right), qGreen(right), qBlue(right)}), 240)
                << "transparent part at y " << y << " is " << std::hex << right;
            int sum[3] = {};
            for (int dy = 0; dy < 16; ++dy) {
                for (int dx = 0; dx < 16; ++dx) {
                    const QRgb p = written.pixel(8 + dx, y + dy);
                    sum[0] += qRed(p);
                    sum[1] += qGreen(p);
                    sum[2] += qBlue(p);
                }
            }
            EXPECT_NEAR(sum[0] / 256, qRed(c.opaque) + kGrains / 2, 12) << "y " << y;
            EXPECT_NEAR(sum[1] / 256, qGreen(c.opaque) + kGrains / 2, 12) << "y " << y;
            EXPECT_NEAR(sum[2] / 256, qBlue(c.opaque) + kGrains / 2, 12) << "y " << y;
        }
    }
}

// A JPEG holds one picture: an animation is kept as it is and says why,
// unless a still of its first frame is asked for, which then says so.
TEST(Animations, AreKeptAsTheyAreUnlessStillsAreAsked)
{
    test::TempDir tmp;
    const fs::path gif = tmp.path() / "wave.gif";
    ASSERT_TRUE(writeBytes(gif, transparentGif(3)));
    const fs::path still = tmp.path() / "still.gif";
    ASSERT_TRUE(writeBytes(still, transparentGif(1)));
    for (const bool stills : {false, true}) {
        SCOPED_TRACE(stills ? "as stills" : "by default");
        OptimizeSettings settings;
        settings.outputFolder = tmp.path() / (stills ? "stills" : "kept");
        settings.animationsAsStills = stills;
        fs::create_directories(*settings.outputFolder);

        const PhotoOutcome animated = BatchRunner::optimizePhoto(gif, settings);
        ASSERT_FALSE(animated.failed()) << animated.reason.toStdString();
        EXPECT_EQ(animated.frames, 3);
        if (stills) {
            EXPECT_EQ(animated.status, PhotoOutcome::Status::Optimized);
            EXPECT_EQ(animated.output.extension(), ".jpg");
            EXPECT_EQ(animated.note(),
                      QStringLiteral("first frame only, of an animation of 3 frames"));
        } else {
            EXPECT_EQ(animated.status, PhotoOutcome::Status::Kept);
            EXPECT_EQ(animated.output.filename(), "wave_optimized.gif");
            EXPECT_EQ(test::readFile(animated.output), test::readFile(gif));
            EXPECT_EQ(animated.note(), QStringLiteral("an animation of 3 frames: kept as it is, "
                                                      "since a JPEG holds one picture"));
        }
        // An animated PNG says so in its acTL chunk, before the picture data.
        {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            ASSERT_TRUE(halfTransparent().save(&buffer, "PNG"));
            QByteArray control(8, '\0');
            qToBigEndian<quint32>(5, control.data()); // frames
            const qsizetype afterHeader = 8 + 8 + 13 + 4;
            png.insert(afterHeader, pngChunk("acTL", control));
            const fs::path apng = tmp.path() / "wave.png";
            ASSERT_TRUE(writeBytes(apng, png));
            const PhotoOutcome outcome = BatchRunner::optimizePhoto(apng, settings);
            ASSERT_FALSE(outcome.failed()) << outcome.reason.toStdString();
            EXPECT_EQ(outcome.frames, 5);
            EXPECT_EQ(outcome.status,
                      stills ? PhotoOutcome::Status::Optimized : PhotoOutcome::Status::Kept);
        }
        // A dry run names what the run writes.
        {
            std::vector<PhotoOutcome> plans;
            BatchRunner::Hooks hooks;
            hooks.finished = [&plans](int, const PhotoOutcome& o, int, int) {
                plans.push_back(o);
            };
            BatchRunner(settings).plan({gif}, hooks);
            ASSERT_EQ(plans.size(), 1u);
            EXPECT_EQ(plans[0].output.extension(), stills ? ".jpg" : ".gif");
            EXPECT_EQ(plans[0].outputIfKept.empty(), !stills);
        }
        // One frame is a picture like any other.
        const PhotoOutcome single = BatchRunner::optimizePhoto(still, settings);
        EXPECT_EQ(single.frames, 1);
        EXPECT_TRUE(single.note().isEmpty());
    }
    // A byte limit is a promise: an animation kept as it is but larger than
    // the limit is taken back, and the photo fails with the reason.
    OptimizeSettings limited;
    limited.outputFolder = tmp.path() / "limited";
    fs::create_directories(*limited.outputFolder);
    limited.maxBytes = qint64(fs::file_size(gif)) - 1;
    const PhotoOutcome over = BatchRunner::optimizePhoto(gif, limited);
    EXPECT_EQ(over.failure, PhotoOutcome::Failure::OverLimit);
    EXPECT_TRUE(over.output.empty());
    EXPECT_TRUE(fs::is_empty(*limited.outputFolder));
}
