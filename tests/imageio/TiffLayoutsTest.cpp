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
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, l.bits);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG,
                 l.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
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
        QString error;
        auto source = ImageSource::open(path, &error);
        ASSERT_NE(source, nullptr) << error.toStdString();
        EXPECT_EQ(source->pixelSize(), QSize(kWidth, kHeight));
        DecodedImage decoded;
        ASSERT_TRUE(source->decode(decoded, &error)) << error.toStdString();
        const QImage rgb = decoded.image.convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(rgb.size(), QSize(kWidth, kHeight));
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
        EXPECT_EQ(wrong, 0) << "samples off by more than one step";
    }
}
