// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/look/FlatBlocks.h"
#include "engine/LookEncoder.h"
#include "engine/look/Quantization.h"
#include "support/ImageMat.h"
#include "support/PhotoLike.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <random>

namespace kalvio::engine::look
{
namespace
{

// Blue 6 levels above an even grey: the blue difference is 3 everywhere, so
// every block's average (as DC, 8 times it) is 24: a step of 7 rounds it to
// 21, one of 8 or 6 exactly.
Image skyOf(int width, int height)
{
    Image image(width, height, 3);
    for (int y = 0; y < height; ++y) {
        uint8_t* p = image.row(y);
        for (int x = 0; x < width; ++x, p += 3) {
            p[0] = 134;
            p[1] = 128;
            p[2] = 128;
        }
    }
    return image;
}

void addNoise(Image& image, int firstRow, int amplitude)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-amplitude, amplitude);
    for (int y = firstRow; y < image.height(); ++y) {
        uint8_t* p = image.row(y);
        for (int x = 0; x < image.width() * 3; ++x) {
            p[x] = uint8_t(std::clamp(int(p[x]) + noise(random), 0, 255));
        }
    }
}

TEST(FlatBlocks, AFlatAreaGetsTheNeighbouringStepThatRoundsItsAverageCloser)
{
    const FlatBlocks sky = FlatBlocks::of(skyOf(128, 96));
    for (const bool fullColour : {false, true}) {
        SCOPED_TRACE(fullColour ? "full colour" : "half colour");
        // 7 is off by 3; 8 and 6 are exact, and the coarser one costs fewer bytes.
        EXPECT_EQ(sky.dcSteps({7, 7, 7}, fullColour)[1], 8);
        // Steps that already round it exactly stay.
        EXPECT_EQ(sky.dcSteps({8, 8, 8}, fullColour)[1], 8);
        EXPECT_EQ(sky.dcSteps({6, 6, 6}, fullColour)[1], 6);
        EXPECT_EQ(sky.dcSteps({12, 12, 12}, fullColour)[1], 12);
    }
}

TEST(FlatBlocks, WithoutFlatBlocksTheTablesOwnStepsStay)
{
    Image busy = skyOf(128, 96);
    addNoise(busy, 0, 20);
    const FlatBlocks blocks = FlatBlocks::of(busy);
    for (const std::array<uint16_t, 3> own :
         {std::array<uint16_t, 3>{7, 7, 7}, std::array<uint16_t, 3>{1, 5, 255}}) {
        EXPECT_EQ(blocks.dcSteps(own, false), own);
        EXPECT_EQ(blocks.dcSteps(own, true), own);
    }
    // Nothing at all: a picture smaller than one area.
    EXPECT_EQ(FlatBlocks::of(skyOf(15, 15)).dcSteps({7, 7, 7}, false),
              (std::array<uint16_t, 3>{7, 7, 7}));
}

TEST(FlatBlocks, TheFlatPartDecidesWhereTheRestIsBusy)
{
    Image image = skyOf(128, 128);
    addNoise(image, 64, 30);
    EXPECT_EQ(FlatBlocks::of(image).dcSteps({7, 7, 7}, false)[1], 8);
}

// Of a sample only the scored parts count: the filler between its tiles is
// flat and scored by no one.
TEST(FlatBlocks, OnlyBlocksWithinTheRegionsCount)
{
    Image image = skyOf(128, 128);
    addNoise(image, 64, 30);
    const std::array<uint16_t, 3> own{7, 7, 7};
    EXPECT_EQ(FlatBlocks::of(image, {{0, 64, 128, 64}}).dcSteps(own, false), own);
    EXPECT_EQ(FlatBlocks::of(image, {{16, 16, 96, 32}}).dcSteps(own, false)[1], 8);
    // A region smaller than one area holds none.
    EXPECT_EQ(FlatBlocks::of(image, {{8, 8, 20, 20}}).dcSteps(own, false), own);
}

// The search writes the steps it chose for the picture into the file. (A
// noise-free flat field cannot reach a look of 1: even libjpeg at quality 98
// shifts it by a level, which butteraugli sees where nothing masks it.)
TEST(FlatBlocks, TheSearchWritesTheChosenStepsIntoTheFile)
{
    cv::Mat picture = test::photoLike(256, 192);
    picture(cv::Rect(0, 0, 256, 128)).setTo(cv::Scalar(134, 128, 128));
    const Image image = test::imageOf(picture);
    const std::optional<LookEncoding> encoding = encodeForLook(image, 2.0);
    ASSERT_TRUE(encoding.has_value());
    const std::array<std::array<uint16_t, 64>, 3> nominal = tablesFor(encoding->settings.strength);
    const std::array<uint16_t, 3> own = {nominal[0][0], nominal[1][0], nominal[2][0]};
    const std::array<uint16_t, 3> chosen =
        FlatBlocks::of(image).dcSteps(own, encoding->settings.fullColour);
    // The sky's average falls badly for some of the strength's own steps.
    EXPECT_NE(chosen, own);
    EXPECT_EQ(encoding->settings.dcSteps, chosen);

    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, encoding->bytes.data(), static_cast<unsigned long>(encoding->bytes.size()));
    ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
    ASSERT_EQ(info.num_components, 3);
    for (int c = 0; c < 3; ++c) {
        const JQUANT_TBL* table = info.quant_tbl_ptrs[info.comp_info[c].quant_tbl_no];
        EXPECT_EQ(table->quantval[0], chosen[size_t(c)]) << "component " << c;
    }
    jpeg_destroy_decompress(&info);
}

} // namespace
} // namespace kalvio::engine::look
