// SPDX-License-Identifier: GPL-3.0-or-later
// One RGB picture stored in every layout a TIFF writer may choose (strips or
// tiles, tiles larger than the picture, colour planes interleaved or apart,
// classic TIFF or BigTIFF, 8 or 16 bits) decodes to the same pixels: those
// it was written from.
#include "ImageSourceTestSupport.h"

#include <QImage>
#include <cstring>
#include <tiffio.h>
#include <vector>

using namespace kalvio;

namespace
{

constexpr uint32_t kWidth = 37; // not a multiple of any tile size
constexpr uint32_t kHeight = 23;

// The 8-bit value of channel `c` at (x, y): every pixel apart.
int expected(uint32_t x, uint32_t y, int c)
{
    return int((x * 7 + y * 11 + uint32_t(c) * 83) % 256);
}

// Samples of the decoded file at `path` more than one step off those written.
int wrongSamples(const std::string& path)
{
    const QImage rgb = test::decodeFileRgb(path, QSize(kWidth, kHeight));
    if (rgb.size() != QSize(kWidth, kHeight)) {
        return -1;
    }
    int wrong = 0;
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            const QRgb p = rgb.pixel(int(x), int(y));
            const int got[3] = {qRed(p), qGreen(p), qBlue(p)};
            for (int c = 0; c < 3; ++c) {
                wrong += std::abs(got[c] - expected(x, y, c)) > 1 ? 1 : 0;
            }
        }
    }
    return wrong;
}

// The tags every picture here has: contiguous samples, one image.
void setPicture(TIFF* tiff, uint32_t width, uint32_t height, uint16_t samples, uint16_t bits,
                uint16_t photometric)
{
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
}

struct Layout {
    const char* name;
    int bits;
    bool planar;   // colour planes stored apart
    uint32_t tile; // 0: strips of 4 rows
    bool bigTiff;
};

bool writeTiff(const std::string& path, const Layout& l)
{
    TIFF* tiff = TIFFOpen(path.c_str(), l.bigTiff ? "w8" : "w");
    if (tiff == nullptr) {
        return false;
    }
    setPicture(tiff, kWidth, kHeight, 3, uint16_t(l.bits), PHOTOMETRIC_RGB);
    if (l.planar) {
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
    }
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    const int bytes = l.bits / 8;
    // The samples of one block (a strip or a tile) of plane `plane` (-1:
    // interleaved) starting at (x0, y0), w x h pixels, padded as TIFF pads.
    const auto block = [&](int plane, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) {
        const int channels = plane < 0 ? 3 : 1;
        std::vector<uint8_t> out(size_t(w) * h * size_t(channels) * size_t(bytes), 0);
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                for (int k = 0; k < channels; ++k) {
                    const int c = plane < 0 ? k : plane;
                    const uint32_t px = std::min(x0 + x, kWidth - 1);
                    const uint32_t py = std::min(y0 + y, kHeight - 1);
                    const int value = expected(px, py, c);
                    const size_t at =
                        ((size_t(y) * w + x) * size_t(channels) + size_t(k)) * size_t(bytes);
                    if (bytes == 1) {
                        out[at] = uint8_t(value);
                    } else {
                        const uint16_t wide = uint16_t(value * 257);
                        std::memcpy(&out[at], &wide, 2);
                    }
                }
            }
        }
        return out;
    };
    bool ok = true;
    const int planes = l.planar ? 3 : 1;
    if (l.tile == 0) {
        constexpr uint32_t rows = 4;
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rows);
        for (int p = 0; p < planes && ok; ++p) {
            for (uint32_t y = 0; y < kHeight && ok; y += rows) {
                const uint32_t h = std::min(rows, kHeight - y);
                std::vector<uint8_t> data = block(l.planar ? p : -1, 0, y, kWidth, h);
                const tstrip_t strip = TIFFComputeStrip(tiff, y, uint16_t(p));
                ok = TIFFWriteEncodedStrip(tiff, strip, data.data(), tmsize_t(data.size())) >= 0;
            }
        }
    } else {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, l.tile);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, l.tile);
        for (int p = 0; p < planes && ok; ++p) {
            for (uint32_t y = 0; y < kHeight && ok; y += l.tile) {
                for (uint32_t x = 0; x < kWidth && ok; x += l.tile) {
                    std::vector<uint8_t> data = block(l.planar ? p : -1, x, y, l.tile, l.tile);
                    const ttile_t tile = TIFFComputeTile(tiff, x, y, 0, uint16_t(p));
                    ok = TIFFWriteEncodedTile(tiff, tile, data.data(), tmsize_t(data.size())) >= 0;
                }
            }
        }
    }
    TIFFClose(tiff);
    return ok;
}

} // namespace

TEST(TiffLayouts, EveryLayoutDecodesToThePixelsWritten)
{
    const std::vector<Layout> layouts = {
        {"8-bit strips", 8, false, 0, false},
        {"16-bit strips", 16, false, 0, false},
        {"8-bit planes apart", 8, true, 0, false},
        {"16-bit planes apart", 16, true, 0, false},
        {"16-bit tiles", 16, false, 16, false},
        {"16-bit tiles larger than the picture", 16, false, 64, false},
        {"16-bit tiled planes apart", 16, true, 16, false},
        {"8-bit BigTIFF", 8, false, 0, true},
        {"16-bit BigTIFF", 16, false, 0, true},
    };
    test::TempDir tmp;
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        const std::string path = tmp.file(std::string(l.name) + ".tif");
        ASSERT_TRUE(writeTiff(path, l));
        EXPECT_EQ(wrongSamples(path), 0) << "samples off by more than one step";
    }
}

// 12-bit greyscale (scanners, thermal and scientific cameras): samples packed
// across bytes, which neither Qt nor libtiff's RGBA reader unpacks.
TEST(TiffLayouts, TwelveBitGreyDecodesToThePixelsWritten)
{
    test::TempDir tmp;
    const std::string path = tmp.file("grey12.tif");
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    setPicture(tiff, kWidth, kHeight, 1, 12, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 5);
    const size_t rowBytes = (size_t(kWidth) * 12 + 7) / 8;
    for (uint32_t y0 = 0; y0 < kHeight; y0 += 5) {
        const uint32_t rows = std::min<uint32_t>(5, kHeight - y0);
        std::vector<uint8_t> strip(rowBytes * rows, 0);
        for (uint32_t r = 0; r < rows; ++r) {
            for (uint32_t x = 0; x < kWidth; ++x) {
                // The 8-bit value widened to 12 bits, as a scanner would.
                const int e = expected(x, y0 + r, 0);
                const unsigned v = unsigned(e << 4 | e >> 4);
                const size_t bit = size_t(x) * 12;
                uint8_t* at = &strip[rowBytes * r + bit / 8];
                if (bit % 8 == 0) {
                    at[0] = uint8_t(v >> 4);
                    at[1] = uint8_t((at[1] & 0x0F) | ((v & 0x0F) << 4));
                } else {
                    at[0] = uint8_t((at[0] & 0xF0) | (v >> 8));
                    at[1] = uint8_t(v & 0xFF);
                }
            }
        }
        ASSERT_GE(TIFFWriteEncodedStrip(tiff, TIFFComputeStrip(tiff, y0, 0), strip.data(),
                                        tmsize_t(strip.size())),
                  0);
    }
    TIFFClose(tiff);

    QString error;
    auto source = ImageSource::open(path, &error);
    ASSERT_NE(source, nullptr) << error.toStdString();
    DecodedImage decoded;
    ASSERT_TRUE(source->decode(decoded, &error)) << error.toStdString();
    EXPECT_EQ(decoded.model, ColorModel::Gray);
    const QImage grey = decoded.image.convertToFormat(QImage::Format_Grayscale8);
    int wrong = 0;
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            wrong += std::abs(qGray(grey.pixel(int(x), int(y))) - expected(x, y, 0)) > 1 ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// A camera raw is TIFF-shaped with a small preview first: under a name that is
// not a raw extension (a DNG renamed .tif) or an extension of another raw
// (Sony's .arw), it is still read as the raw picture, not as its preview.
TEST(TiffLayouts, ACameraRawUnderAnyNameIsReadWhole)
{
    KALVIO_REQUIRE_PHOTOS();
    const std::string dng = test::photo("dng_linear_canon_eos_6d.dng");
    QString error;
    auto asDng = ImageSource::open(dng, &error);
    ASSERT_NE(asDng, nullptr) << error.toStdString();
    const QSize whole = asDng->pixelSize();
    ASSERT_GT(whole.width(), 1000);
    test::TempDir tmp;
    for (const char* name : {"renamed.tif", "renamed.arw", "renamed"}) {
        SCOPED_TRACE(name);
        const std::string copy = tmp.file(name);
        std::filesystem::copy_file(dng, copy);
        auto source = ImageSource::open(copy, &error);
        ASSERT_NE(source, nullptr) << error.toStdString();
        EXPECT_EQ(source->pixelSize(), whole);
    }
}

// Not every TIFF with images below its first one is a camera's: microscopes
// and map tools store reduced copies so. Such a TIFF, which LibRaw does not
// take, is read as the TIFF it is.
TEST(TiffLayouts, ATiffWithReducedCopiesBelowIsStillATiff)
{
    test::TempDir tmp;
    const std::string path = tmp.file("pyramid.tif");
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    const auto writeImage = [tiff](uint32_t width, uint32_t height) {
        setPicture(tiff, width, height, 3, 8, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
        std::vector<uint8_t> data(size_t(width) * height * 3);
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                for (int c = 0; c < 3; ++c) {
                    data[(size_t(y) * width + x) * 3 + size_t(c)] = uint8_t(expected(x, y, c));
                }
            }
        }
        return TIFFWriteEncodedStrip(tiff, 0, data.data(), tmsize_t(data.size())) >= 0;
    };
    uint64_t offsets[1] = {0};
    TIFFSetField(tiff, TIFFTAG_SUBIFD, 1, offsets);
    ASSERT_TRUE(writeImage(kWidth, kHeight));
    ASSERT_TRUE(TIFFWriteDirectory(tiff));
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
    ASSERT_TRUE(writeImage(kWidth / 2, kHeight / 2));
    ASSERT_TRUE(TIFFWriteDirectory(tiff));
    TIFFClose(tiff);

    EXPECT_EQ(wrongSamples(path), 0);
}
