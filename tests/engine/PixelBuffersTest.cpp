// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Engine.h"

#include <gtest/gtest.h>
#include <vector>

using namespace kalvio::engine;

TEST(Rgba8ToMatBgra, SwapsInPlaceWithoutCopying)
{
    std::vector<unsigned char> buffer = {10, 20, 30, 40, 50, 60, 70, 80};
    cv::Mat m;
    ASSERT_TRUE(rgba8ToMatBgra(m, buffer.data(), static_cast<long long>(buffer.size()), 2, 1));
    EXPECT_EQ(m.rows, 1);
    EXPECT_EQ(m.cols, 2);
    EXPECT_EQ(m.type(), CV_8UC4);
    EXPECT_EQ(m.data, buffer.data());
    EXPECT_EQ(buffer, (std::vector<unsigned char>{30, 20, 10, 40, 70, 60, 50, 80}));
}

// A size that does not match the dimensions is refused, and nothing is read,
// written or wrapped.
TEST(PixelBuffers, BuffersOfTheWrongSizeAreRefused)
{
    std::vector<unsigned char> buffer(64, 7);
    const std::vector<unsigned char> before = buffer;
    cv::Mat m;
    EXPECT_FALSE(rgba8ToMatBgra(m, buffer.data(), 7, 2, 1));
    EXPECT_FALSE(rgba8ToMatBgra(m, buffer.data(), 16, -2, -2));
    EXPECT_FALSE(yv12ToMatBgr(m, buffer.data(), 5, 2, 2));
    EXPECT_TRUE(m.empty());
    cv::Mat bgr(2, 2, CV_8UC3, cv::Scalar(1, 2, 3));
    EXPECT_FALSE(matToRgba8(buffer.data(), 15, bgr));
    cv::Mat gray(2, 2, CV_8UC1, cv::Scalar(9));
    EXPECT_FALSE(matToRgba8(buffer.data(), 3, gray));
    // A header claiming 23,200 x 23,200 pixels over a small buffer: the size
    // (2.15e9 bytes) does not fit an int, and the check must still refuse.
    cv::Mat huge(23200, 23200, CV_8UC3, buffer.data());
    EXPECT_FALSE(matToRgba8(buffer.data(), 64, huge));
    EXPECT_EQ(buffer, before);
}

struct Yv12Case {
    unsigned char y, cb, cr;
    cv::Vec3b bgr;
};

void PrintTo(const Yv12Case& c, std::ostream* os)
{
    *os << "Y" << int(c.y) << " Cb" << int(c.cb) << " Cr" << int(c.cr);
}

class Yv12ToMatBgrTest : public testing::TestWithParam<Yv12Case>
{
};

TEST_P(Yv12ToMatBgrTest, ConvertsEveryPixel)
{
    const Yv12Case c = GetParam();
    const int w = 4, h = 2; // ySize 8, uSize 2
    std::vector<unsigned char> buffer(8, c.y);
    buffer.insert(buffer.end(), 2, c.cb);
    buffer.insert(buffer.end(), 2, c.cr);
    cv::Mat m;
    ASSERT_TRUE(yv12ToMatBgr(m, buffer.data(), static_cast<long long>(buffer.size()), w, h));
    ASSERT_EQ(m.type(), CV_8UC3);
    ASSERT_EQ(m.size(), cv::Size(w, h));
    for (int r = 0; r < h; ++r) {
        for (int col = 0; col < w; ++col) {
            EXPECT_EQ(m.at<cv::Vec3b>(r, col), c.bgr) << r << "," << col;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Yv12ToMatBgrTest,
    testing::Values(Yv12Case{100, 128, 128, {100, 100, 100}},
                    // blue = 250 + 1.772 * 127 saturates; green and red stay in range
                    Yv12Case{250, 255, 128, {255, 206, 250}},
                    // all three negative before saturation
                    Yv12Case{0, 0, 0, {0, 135, 0}},
                    // 10 + 1.402 * 10 = 24.02 -> 24; 10 - 0.714 * 10 = 2.86 -> 3
                    Yv12Case{10, 128, 138, {10, 3, 24}}));

TEST(Yv12ToMatBgr, ChromaSampleCoversFourConsecutiveLumaSamples)
{
    // 4x2 image: chroma sample 0 covers row 0, sample 1 covers row 1 (not 2x2 squares).
    std::vector<unsigned char> buffer = {50, 50, 50, 50, 50, 50, 50, 50, 128, 200, 128, 128};
    cv::Mat m;
    ASSERT_TRUE(yv12ToMatBgr(m, buffer.data(), static_cast<long long>(buffer.size()), 4, 2));
    for (int col = 0; col < 4; ++col) {
        EXPECT_EQ(m.at<cv::Vec3b>(0, col)[0], 50);
        EXPECT_EQ(m.at<cv::Vec3b>(1, col)[0], 178); // 50 + 1.772 * 72 = 177.58
    }
}

TEST(MatToRgba8, ThreeChannelsAreConvertedOnTheCallersMatrix)
{
    cv::Mat bgr(1, 2, CV_8UC3);
    bgr.at<cv::Vec3b>(0, 0) = {1, 2, 3};
    bgr.at<cv::Vec3b>(0, 1) = {4, 5, 6};
    std::vector<unsigned char> out(8);
    ASSERT_TRUE(matToRgba8(out.data(), 8, bgr));
    EXPECT_EQ(out, (std::vector<unsigned char>{3, 2, 1, 255, 6, 5, 4, 255}));
    EXPECT_EQ(bgr.type(), CV_8UC4);
    EXPECT_EQ(bgr.at<cv::Vec4b>(0, 1), cv::Vec4b(6, 5, 4, 255));
}

TEST(MatToRgba8, OtherLayoutsAreCopiedUnchanged)
{
    cv::Mat bgra(1, 2, CV_8UC4);
    bgra.at<cv::Vec4b>(0, 0) = {1, 2, 3, 4};
    bgra.at<cv::Vec4b>(0, 1) = {5, 6, 7, 8};
    std::vector<unsigned char> out(10, 0xEE);
    ASSERT_TRUE(matToRgba8(out.data(), 10, bgra));
    EXPECT_EQ(out, (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 8, 0xEE, 0xEE}));

    cv::Mat none;
    EXPECT_TRUE(matToRgba8(nullptr, 0, none)); // no dimensions: nothing to copy
}
