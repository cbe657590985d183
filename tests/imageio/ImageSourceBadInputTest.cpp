// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImageSourceTestSupport.h"
#include "imageio/ImageDecoder.h"
#include "imageio/RawDecoder.h"
#include "support/DamagedJpeg.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QtEndian>
#include <functional>
#include <tiffio.h>
#include <vector>

using namespace kalvio;

namespace
{

QString writeFile(const test::TempDir& dir, const std::string& name, const QByteArray& bytes)
{
    const QString path = QString::fromStdString(dir.file(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

quint32 crc32Of(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

QByteArray pngChunk(const char* type, const QByteArray& data)
{
    QByteArray chunk;
    quint32 length = qToBigEndian(quint32(data.size()));
    chunk.append(reinterpret_cast<const char*>(&length), 4);
    const QByteArray body = QByteArray(type, 4) + data;
    chunk.append(body);
    quint32 crc = qToBigEndian(crc32Of(body));
    chunk.append(reinterpret_cast<const char*>(&crc), 4);
    return chunk;
}

// A valid PNG header claiming width x height RGB pixels, with a few bytes of
// image data: decoding it would need width x height x 4 bytes.
QByteArray hugePng(quint32 width, quint32 height)
{
    QByteArray ihdr;
    const quint32 w = qToBigEndian(width);
    const quint32 h = qToBigEndian(height);
    ihdr.append(reinterpret_cast<const char*>(&w), 4).append(reinterpret_cast<const char*>(&h), 4);
    ihdr.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", ihdr) +
           pngChunk("IDAT", QByteArray("\x78\x9C\x03\x00\x00\x00\x00\x01", 8)) +
           pngChunk("IEND", {});
}

// A real small JPEG whose frame header is changed to claim width x height.
QByteArray hugeJpeg(quint16 width, quint16 height)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    EXPECT_GT(sof, 0);
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height & 0xFF);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width & 0xFF);
    return jpeg;
}

QByteArray firstHalfOf(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray all = file.readAll();
    return all.left(all.size() / 2);
}

struct BadCase {
    std::string name;
    QByteArray bytes;
    bool opens;         // open() succeeds (a readable header) and decode() fails
    const char* reason; // part of the error text
};

void expectRefused(const QString& path, const BadCase& c)
{
    SCOPED_TRACE(c.name);
    QString error;
    auto source = ImageSource::open(path.toStdString(), &error);
    if (!c.opens) {
        EXPECT_EQ(source, nullptr);
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        return;
    }
    ASSERT_NE(source, nullptr) << error.toStdString();
    DecodedImage d;
    EXPECT_FALSE(source->decode(d, &error));
    EXPECT_TRUE(d.image.isNull());
    EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
}

} // namespace

TEST(ImageSourceBadInput, HostileAndBrokenFilesFailWithAClearErrorAndNoCrash)
{
    test::TempDir dir;
    std::vector<BadCase> cases = {
        {"empty.jpg", {}, false, "empty"},
        {"notes.txt", "Dear diary, this is not a picture.\n", false, "not an image"},
        {"text-named.jpg", "Dear diary, this is not a picture.\n", false, "not an image"},
        {"huge.png", hugePng(100000, 100000), true, "megapixels"},
        {"huge.jpg", hugeJpeg(65000, 65000), true, "megapixels"},
        {"jpeg-magic-only.jpg", QByteArray("\xFF\xD8\xFF\xE0garbage", 11), false, "JPEG header"},
        {"garbage.nef", QByteArray(4096, '\x5A'), false, "camera raw"},
        {"tiff-header-only.dng", QByteArray("II*\0\x08\0\0\0", 8), false, "camera raw"},
        {"heic-brand-only.heic",
         QByteArray("\0\0\0\x18"
                    "ftypheic\0\0\0\0mif1heic",
                    24),
         false, "HEIF"},
        {"png-signature-only.png", QByteArray("\x89PNG\r\n\x1A\n", 8), false, "PNG"},
    };
    if (test::havePhotos()) {
        cases.push_back({"truncated.jpg",
                         firstHalfOf(test::photoPath("truncated_half_nikon_d750.jpg")), true,
                         "is incomplete"});
        cases.push_back(
            {"half.png", firstHalfOf(test::photoPath("png_16bit_rgb.png")), true, "PNG"});
        cases.push_back(
            {"half.heic", firstHalfOf(test::photoPath("heic_iphone7.heic")), false, "HEIF"});
        cases.push_back({"half.dng", firstHalfOf(test::photoPath("dng_linear_canon_eos_6d.dng")),
                         true, "camera raw"});
    }
    for (const BadCase& c : cases) {
        expectRefused(writeFile(dir, c.name, c.bytes), c);
    }
}

TEST(ImageSourceBadInput, TheSharedTruncatedPhotoOpensButRefusesToDecode)
{
    KALVIO_REQUIRE_PHOTOS();
    const BadCase c{"truncated_half_nikon_d750.jpg", {}, true, "is incomplete"};
    expectRefused(test::photoPath(c.name), c);
}

TEST(ImageSourceBadInput, PathsThatAreNoFilesAreRefused)
{
    test::TempDir dir;
    const std::pair<QString, const char*> cases[] = {
        {QString::fromStdString(dir.file("missing.jpg")), "does not exist"},
        {QString::fromStdString(dir.str()), "folder"},
        {QString(), "does not exist"},
    };
    for (const auto& [path, reason] : cases) {
        QString error;
        EXPECT_EQ(ImageSource::open(path.toStdString(), &error), nullptr);
        EXPECT_TRUE(error.contains(QLatin1String(reason))) << error.toStdString();
    }
}

TEST(ImageSourceBadInput, TheHugeHeaderStillGivesItsPropertiesAndSize)
{
    test::TempDir dir;
    const QString path = writeFile(dir, "huge.png", hugePng(100000, 100000));
    auto source = ImageSource::open(path.toStdString(), nullptr);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->properties().value("PixelWidth").toInt(), 100000);
    EXPECT_EQ(source->pixelSize(), QSize(100000, 100000));
}

TEST(ImageSourceBadInput, ThePixelLimitIsInclusive)
{
    QString error;
    const qint64 side = 10000;
    EXPECT_TRUE(ImageDecoder::checkPixelCount(side, kMaxSourcePixels / side, &error));
    EXPECT_FALSE(ImageDecoder::checkPixelCount(side, kMaxSourcePixels / side + 1, &error));
    EXPECT_FALSE(ImageDecoder::checkPixelCount(0, 10, &error));
    EXPECT_FALSE(ImageDecoder::checkPixelCount(-5, 10, &error));
}

namespace
{

// A small linear DNG of 16-bit RGB samples, all zero (`blank`) or varied.
void writeLinearDng(const std::string& path, bool blank)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    constexpr int kWidth = 64;
    constexpr int kHeight = 48;
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, 34892); // LinearRaw
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_MAKE, "Nikon");
    TIFFSetField(tiff, TIFFTAG_MODEL, "Test");
    static const uint8_t version[4] = {1, 4, 0, 0};
    TIFFSetField(tiff, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, "Nikon Test");
    std::vector<uint16_t> row(kWidth * 3, 0);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth * 3 && !blank; ++x) {
            row[size_t(x)] = uint16_t((x * 997 + y * 131) % 65535);
        }
        TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0);
    }
    TIFFClose(tiff);
}

} // namespace

// A decoder that develops no real picture fails; damaged data a decoder gets
// past decodes, with a warning that says so.
TEST(ImageSourceBadInput, NoPictureFailsAndDamagedDataWarns)
{
    test::TempDir dir;
    writeLinearDng(dir.file("blank.dng"), true);
    writeLinearDng(dir.file("varied.dng"), false);
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG");
    }
    const QByteArray damaged = test::jpegWithJunkBeforeAMarker(picture);
    ASSERT_FALSE(damaged.isEmpty());
    writeFile(dir, "damaged.jpg", damaged);
    writeFile(dir, "clean.jpg", jpeg);

    struct Case {
        std::string name;
        bool decodes;
        const char* text; // the error or the warning; "" for a clean decode
    };
    const Case cases[] = {
        {"blank.dng", false, "the camera raw file holds no picture: its image data is missing"},
        {"varied.dng", true, ""},
        {"damaged.jpg", true,
         "the JPEG data is damaged (Corrupt JPEG data: 3 extraneous bytes before marker 0xdb); "
         "parts of the picture may be wrong"},
        {"clean.jpg", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        auto source = ImageSource::open(dir.file(c.name), &error);
        ASSERT_TRUE(source) << error.toStdString();
        DecodedImage decoded;
        EXPECT_EQ(source->decode(decoded, &error), c.decodes);
        EXPECT_EQ((c.decodes ? decoded.warning : error).toStdString(), c.text);
    }
}

namespace
{

// A 1 x 1 RGB PNG whose picture data is followed, in its zlib stream, by
// `extra` more bytes to inflate; a decoder reads them all for nothing.
QByteArray pngWithCompressedData(int extra)
{
    QByteArray ihdr(13, '\0');
    qToBigEndian(quint32(1), ihdr.data());
    qToBigEndian(quint32(1), ihdr.data() + 4);
    ihdr[8] = 8;                         // bits per sample
    ihdr[9] = 2;                         // RGB
    QByteArray raw("\0\x40\x80\xc0", 4); // the filter byte, then one pixel
    QByteArray noise(extra, '\0');
    quint32 state = 1;
    for (char& c : noise) {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    // qCompress puts the uncompressed length first; the rest is a zlib stream.
    const QByteArray zlib = qCompress(raw + noise, 9).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", zlib) +
           pngChunk("IEND", {});
}

} // namespace

// A PNG with far more compressed data than its pixels can need is refused
// before a decoder spends its time on it (a tiny picture with megabytes of
// data that inflate to gigabytes took a minute); an honest one decodes.
TEST(ImageSourceBadInput, APngsDecodeWorkIsBoundedByItsPixels)
{
    test::TempDir dir;
    writeFile(dir, "honest.png", pngWithCompressedData(0));
    writeFile(dir, "bomb.png", pngWithCompressedData(200'000));
    for (const auto& [name, decodes] : {std::pair{"honest.png", true}, {"bomb.png", false}}) {
        SCOPED_TRACE(name);
        QString error;
        auto source = ImageSource::open(dir.file(name), &error);
        ASSERT_TRUE(source) << error.toStdString();
        DecodedImage decoded;
        EXPECT_EQ(source->decode(decoded, &error), decodes) << error.toStdString();
        if (!decodes) {
            EXPECT_TRUE(error.contains(QStringLiteral("compressed picture data")))
                << error.toStdString();
            EXPECT_TRUE(error.contains(QStringLiteral("1 x 1 pixels"))) << error.toStdString();
        } else {
            EXPECT_EQ(decoded.width, 1);
            EXPECT_EQ(qRed(decoded.image.pixel(0, 0)), 0x40);
        }
    }
}

// A raw whose image data could not be read develops to one colour with a few
// stray pixels; a dark or misty photo, however flat it looks, is a picture.
TEST(ImageSourceBadInput, ARawThatDevelopsToOneColourHoldsNoPicture)
{
    const auto picture = [](const std::function<QRgb(int, int)>& colour) {
        QImage image(400, 300, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                image.setPixel(x, y, colour(x, y));
            }
        }
        return image;
    };
    const QImage white = picture([](int, int) { return qRgb(255, 255, 255); });
    // White with its outermost pixels wrong, as a demosaic leaves the edges.
    const QImage whiteEdged = picture(
        [](int x, int y) { return x == 0 || y == 0 ? qRgb(200, 180, 255) : qRgb(254, 255, 253); });
    // The moon on a black, slightly noisy sky.
    const QImage night = picture([](int x, int y) {
        const int level = (x * 7 + y * 13) % 9;
        const bool moon = (x - 200) * (x - 200) + (y - 150) * (y - 150) < 40 * 40;
        return moon ? qRgb(230, 228, 220) : qRgb(level, level, level + 2);
    });
    // Fog: one grey that drifts by a few levels across the frame.
    const QImage fog = picture([](int x, int) {
        const int level = 180 + x / 40;
        return qRgb(level, level, level);
    });
    struct Case {
        const char* name;
        const QImage& image;
        int dataErrors;
        bool noPicture;
    };
    const Case cases[] = {
        {"one colour", white, 0, true},
        {"one colour, data unread", white, 3, true},
        {"nearly one colour, data unread", whiteEdged, 3, true},
        {"nearly one colour, data read", whiteEdged, 0, false},
        {"the moon on black, data unread", night, 3, false},
        {"fog, data unread", fog, 3, false},
        {"no image", QImage(), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RawDecoder::holdsNoPicture(c.image, c.dataErrors), c.noPicture);
    }
}
