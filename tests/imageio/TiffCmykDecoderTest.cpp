// SPDX-License-Identifier: GPL-3.0-or-later
// CMYK TIFF files keep their samples and profile on the way to sRGB.
#include "ImageSourceTestSupport.h"
#include "imageio/ColorConverter.h"

#include <QFile>
#include <cstring>
#include <tiffio.h>

using namespace kalvio;

namespace
{

// One row of the table that the first test loops over. writeCmykTiff turns it into tags and sample
// packing, and the test then decodes the file and compares samples, profile and sRGB result with
// the JPEG they came from. The second test uses the same writer to get a valid file that it then
// damages.
struct TiffLayout {
    const char* name;
    int bits;     // 8 or 16
    bool tiled;   // 16 x 16 tiles, else strips of 3 rows
    bool withIcc; // embed the profile
};

// Writes `cmyk` (Format_RGBA8888 holding C, M, Y, K) as a CMYK TIFF.
bool writeCmykTiff(const QString& path, const QImage& cmyk, const QByteArray& icc,
                   const TiffLayout& layout)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (tiff == nullptr) {
        return false;
    }
    const uint32_t w = uint32_t(cmyk.width());
    const uint32_t h = uint32_t(cmyk.height());
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bits);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
    // Interleaved samples match the byte order of an RGBA8888 row, so rows are copied by plain
    // index with no reordering.
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    if (layout.withIcc) {
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.constData());
    }
    // One row of samples at the file's depth.
    const auto samplesOf = [&](uint32_t y, std::vector<uint8_t>& out) {
        const uchar* in = cmyk.constScanLine(int(y));
        out.resize(size_t(w) * 4 * size_t(layout.bits / 8));
        for (uint32_t i = 0; i < w * 4; ++i) {
            if (layout.bits == 8) {
                out[i] = in[i];
            } else {
                // Times 257 repeats the byte in both halves: 200 becomes 51400 (0xC8C8) and 255
                // becomes 65535. Taking the high byte gives the 8-bit value back exactly, which
                // the comparison with the JPEG's samples relies on.
                const uint16_t wide = uint16_t(in[i] * 257);
                std::memcpy(&out[2 * i], &wide, 2);
            }
        }
    };
    bool ok = true;
    std::vector<uint8_t> row;
    if (!layout.tiled) {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 3);
        for (uint32_t y = 0; y < h && ok; ++y) {
            samplesOf(y, row);
            // LZW scanlines have to be written from the top down; a negative result ends the loop
            // through `ok`.
            ok = TIFFWriteScanline(tiff, row.data(), y, 0) >= 0;
        }
    } else {
        // TIFF asks for tile sides that are multiples of 16.
        const uint32_t t = 16;
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, t);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, t);
        const size_t pixelBytes = 4 * size_t(layout.bits / 8);
        std::vector<uint8_t> tile(t * t * pixelBytes);
        for (uint32_t top = 0; top < h && ok; top += t) {
            for (uint32_t left = 0; left < w && ok; left += t) {
                // The buffer is reused, so without this a tile at the right or bottom edge would
                // carry the samples of the tile before it in its padding.
                std::fill(tile.begin(), tile.end(), 0);
                for (uint32_t y = top; y < std::min(h, top + t); ++y) {
                    samplesOf(y, row);
                    // For a picture 37 wide, the tile at left = 32 gets 5 columns; copying 16
                    // would read past the end of the row.
                    const uint32_t columns = std::min(t, w - left);
                    // Rows in the tile are always 16 pixels apart, even when fewer are copied: at
                    // 16 bits a pixel has 8 bytes, so row 2 starts at byte 256.
                    std::memcpy(&tile[(y - top) * t * pixelBytes], &row[left * pixelBytes],
                                columns * pixelBytes);
                }
                ok = TIFFWriteTile(tiff, tile.data(), left, top, 0, 0) >= 0;
            }
        }
    }
    // Closing writes what is still buffered and the directory, so the file can be read only after
    // this.
    TIFFClose(tiff);
    return ok;
}

} // namespace

// The same samples and profile as the CMYK JPEG, stored as TIFF in every
// layout we read, must come out as the JPEG does: through the profile, not
// through the plain ink formula.
TEST(TiffCmykDecoder, EveryLayoutGivesTheSamplesAndProfileOfTheJpeg)
{
    KALVIO_REQUIRE_PHOTOS();
    const DecodedImage jpeg = test::decodePhoto("cmyk_canon_300d.jpg");
    // Were the JPEG already converted or without a profile, the comparisons below would prove
    // nothing about either.
    ASSERT_EQ(jpeg.model, ColorModel::CMYK);
    ASSERT_FALSE(jpeg.iccProfile.isEmpty());
    QString error;
    const QImage expected = ColorConverter::toSrgb(jpeg, &error);
    ASSERT_FALSE(expected.isNull()) << error.toStdString();

    test::TempDir dir;
    const TiffLayout layouts[] = {{"strips8", 8, false, true},
                                  {"strips16", 16, false, true},
                                  {"tiles8", 8, true, true},
                                  {"noProfile", 8, false, false}};
    for (const TiffLayout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const QString path = QString::fromStdString(dir.file(std::string(layout.name) + ".tif"));
        // The profile is passed for "noProfile" too; withIcc alone decides whether it is embedded.
        ASSERT_TRUE(writeCmykTiff(path, jpeg.image, jpeg.iccProfile, layout));
        auto source = ImageSource::open(path.toStdString(), &error);
        ASSERT_NE(source, nullptr) << error.toStdString();
        DecodedImage tiff;
        ASSERT_TRUE(source->decode(tiff, &error)) << error.toStdString();
        EXPECT_EQ(tiff.model, ColorModel::CMYK);
        EXPECT_EQ(tiff.components, 4);
        EXPECT_EQ(tiff.image, jpeg.image);
        EXPECT_EQ(tiff.iccProfile, layout.withIcc ? jpeg.iccProfile : QByteArray());
        const QImage srgb = ColorConverter::toSrgb(tiff, &error);
        if (layout.withIcc) {
            EXPECT_EQ(srgb, expected);
        } else {
            // This also shows that the profile changes the picture, so the equality for the other
            // layouts cannot pass with the profile ignored.
            EXPECT_NE(srgb, expected) << "without a profile the ink formula applies";
        }
    }
}

// A CMYK TIFF with broken data fails with a clear error; RGB TIFFs stay with
// Qt.
TEST(TiffCmykDecoder, BrokenDataFailsAndOtherTiffsAreNotTaken)
{
    test::TempDir dir;
    QImage cmyk(64, 64, QImage::Format_RGBA8888);
    // The alpha value is the K sample: C 10, M 200, Y 30, K 40.
    cmyk.fill(QColor(10, 200, 30, 40));
    const QString path = QString::fromStdString(dir.file("broken.tif"));
    ASSERT_TRUE(writeCmykTiff(path, cmyk, {}, {"broken", 8, false, false}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The compressed strips lie between the 8-byte header and the directory
    // that libtiff writes last; fill them with codes LZW cannot have.
    quint32 directory = 0;
    // Bytes 4 to 7 of a classic TIFF hold the offset of the first directory. They are copied in
    // the machine's byte order, so the "II" check below must hold before the number is used.
    std::memcpy(&directory, bytes.constData() + 4, 4);
    ASSERT_EQ(bytes.left(2), QByteArray("II"));
    ASSERT_GT(directory, 16u);
    // Header and directory stay whole, so the file still opens as a CMYK TIFF and only decoding
    // its strips can fail.
    for (quint32 i = 8; i < directory; ++i) {
        bytes[i] = char(0xFF);
    }
    // readAll left the position at the end; without the seek the damaged bytes would be appended
    // and the good ones stay.
    file.seek(0);
    file.write(bytes);
    file.close();
    QString error;
    auto source = ImageSource::open(path.toStdString(), &error);
    ASSERT_NE(source, nullptr) << error.toStdString();
    DecodedImage decoded;
    EXPECT_FALSE(source->decode(decoded, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("cannot be decoded"))) << error.toStdString();
    // A failed decode must not hand over a partly filled picture.
    EXPECT_TRUE(decoded.image.isNull());

    const QString rgb = QString::fromStdString(dir.file("rgb.tif"));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(rgb, "TIFF"));
    source = ImageSource::open(rgb.toStdString(), &error);
    ASSERT_NE(source, nullptr) << error.toStdString();
    DecodedImage rgbDecoded;
    ASSERT_TRUE(source->decode(rgbDecoded, &error));
    EXPECT_EQ(rgbDecoded.model, ColorModel::RGB);
}
