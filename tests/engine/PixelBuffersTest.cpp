// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Engine.h"

#include <array>
#include <gtest/gtest.h>
#include <vector>

using namespace kalvio::engine;

namespace
{

using Bgr = std::array<uint8_t, 3>;

Bgr pixelAt(const Image& image, int x, int y)
{
    const uint8_t* p = image.row(y) + 3 * x;
    return {p[0], p[1], p[2]};
}

} // namespace

TEST(Rgba8ToBgra, SwapsInPlaceWithoutCopying)
{
    std::vector<unsigned char> buffer = {10, 20, 30, 40, 50, 60, 70, 80};
    Image m;
    ASSERT_TRUE(rgba8ToBgra(m, buffer.data(), static_cast<long long>(buffer.size()), 2, 1));
    EXPECT_EQ(m.height(), 1);
    EXPECT_EQ(m.width(), 2);
    EXPECT_EQ(m.channels(), 4);
    EXPECT_EQ(m.data(), buffer.data());
    EXPECT_FALSE(m.ownsPixels());
    EXPECT_EQ(buffer, (std::vector<unsigned char>{30, 20, 10, 40, 70, 60, 50, 80}));
}

// A size that does not match the dimensions is refused, and nothing is read,
// written or wrapped.
TEST(PixelBuffers, BuffersOfTheWrongSizeAreRefused)
{
    std::vector<unsigned char> buffer(64, 7);
    const std::vector<unsigned char> before = buffer;
    Image m;
    EXPECT_FALSE(rgba8ToBgra(m, buffer.data(), 7, 2, 1));
    EXPECT_FALSE(rgba8ToBgra(m, buffer.data(), 16, -2, -2));
    EXPECT_FALSE(yv12ToBgr(m, buffer.data(), 5, 2, 2));
    EXPECT_TRUE(m.empty());
    Image bgr(2, 2, 3);
    bgr.fill(1);
    EXPECT_FALSE(imageToRgba8(buffer.data(), 15, bgr));
    Image gray(2, 2, 1);
    gray.fill(9);
    EXPECT_FALSE(imageToRgba8(buffer.data(), 3, gray));
    // An image claiming 23,200 x 23,200 pixels over a small buffer: the size
    // (2.15e9 bytes) does not fit an int, and the check must still refuse.
    const Image huge = Image::view(buffer.data(), 23200, 23200, 3, 23200 * 3);
    EXPECT_FALSE(imageToRgba8(buffer.data(), 64, huge));
    EXPECT_EQ(buffer, before);
}

struct Yv12Case {
    unsigned char y, cb, cr;
    Bgr bgr;
};

void PrintTo(const Yv12Case& c, std::ostream* os)
{
    *os << "Y" << int(c.y) << " Cb" << int(c.cb) << " Cr" << int(c.cr);
}

class Yv12ToBgrTest : public testing::TestWithParam<Yv12Case>
{
};

TEST_P(Yv12ToBgrTest, ConvertsEveryPixel)
{
    const Yv12Case c = GetParam();
    const int w = 4, h = 2; // ySize 8, uSize 2
    std::vector<unsigned char> buffer(8, c.y);
    buffer.insert(buffer.end(), 2, c.cb);
    buffer.insert(buffer.end(), 2, c.cr);
    Image m;
    ASSERT_TRUE(yv12ToBgr(m, buffer.data(), static_cast<long long>(buffer.size()), w, h));
    ASSERT_EQ(m.channels(), 3);
    ASSERT_EQ(m.size(), (Size{w, h}));
    for (int r = 0; r < h; ++r) {
        for (int col = 0; col < w; ++col) {
            EXPECT_EQ(pixelAt(m, col, r), c.bgr) << r << "," << col;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Yv12ToBgrTest,
    testing::Values(Yv12Case{100, 128, 128, {100, 100, 100}},
                    // blue = 250 + 1.772 * 127 saturates; green and red stay in range
                    Yv12Case{250, 255, 128, {255, 206, 250}},
                    // all three negative before saturation
                    Yv12Case{0, 0, 0, {0, 135, 0}},
                    // 10 + 1.402 * 10 = 24.02 -> 24; 10 - 0.714 * 10 = 2.86 -> 3
                    Yv12Case{10, 128, 138, {10, 3, 24}}));

TEST(Yv12ToBgr, ChromaSampleCoversFourConsecutiveLumaSamples)
{
    // 4x2 image: chroma sample 0 covers row 0, sample 1 covers row 1 (not 2x2 squares).
    std::vector<unsigned char> buffer = {50, 50, 50, 50, 50, 50, 50, 50, 128, 200, 128, 128};
    Image m;
    ASSERT_TRUE(yv12ToBgr(m, buffer.data(), static_cast<long long>(buffer.size()), 4, 2));
    for (int col = 0; col < 4; ++col) {
        EXPECT_EQ(pixelAt(m, col, 0)[0], 50);
        EXPECT_EQ(pixelAt(m, col, 1)[0], 178); // 50 + 1.772 * 72 = 177.58
    }
}

// The caller's image stays blue-first with three channels: it may be shown or
// written again after being copied out.
TEST(ImageToRgba8, ThreeChannelsAreWrittenAsRgbaLeavingTheImage)
{
    Image bgr(2, 1, 3);
    const std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6};
    std::copy(pixels.begin(), pixels.end(), bgr.row(0));
    std::vector<unsigned char> out(8);
    ASSERT_TRUE(imageToRgba8(out.data(), 8, bgr));
    EXPECT_EQ(out, (std::vector<unsigned char>{3, 2, 1, 255, 6, 5, 4, 255}));
    EXPECT_EQ(bgr.channels(), 3);
    EXPECT_EQ(std::vector<uint8_t>(bgr.row(0), bgr.row(0) + 6), pixels);
}

TEST(ImageToRgba8, ThreeChannelsOfPaddedRowsArePacked)
{
    // A 2 x 2 region of a 3 x 2 image: rows 9 bytes apart, 6 of them read.
    std::vector<uint8_t> pixels(18);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = uint8_t(i);
    }
    const Image whole = Image::view(pixels.data(), 3, 2, 3, 9);
    const Image part = whole.region({1, 0, 2, 2});
    std::vector<unsigned char> out(16);
    ASSERT_TRUE(imageToRgba8(out.data(), 16, part));
    EXPECT_EQ(out, (std::vector<unsigned char>{5, 4, 3, 255, 8, 7, 6, 255, 14, 13, 12, 255, 17, 16,
                                               15, 255}));
}

TEST(ImageToRgba8, OtherLayoutsAreCopiedUnchanged)
{
    Image bgra(2, 1, 4);
    const std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    std::copy(pixels.begin(), pixels.end(), bgra.row(0));
    std::vector<unsigned char> out(10, 0xEE);
    ASSERT_TRUE(imageToRgba8(out.data(), 10, bgra));
    EXPECT_EQ(out, (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 8, 0xEE, 0xEE}));

    const Image none;
    EXPECT_TRUE(imageToRgba8(nullptr, 0, none)); // no dimensions: nothing to copy
}
