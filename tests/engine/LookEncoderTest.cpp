// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/LookEncoder.h"
#include "engine/Butteraugli.h"
#include "engine/DctKernels.h"
#include "engine/JpegEncoder.h"
#include "engine/look/Quantization.h"
#include "support/ImageMat.h"
#include "support/PhotoLike.h"

#include <cmath>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <opencv2/imgproc.hpp>

namespace kalvio::engine
{
namespace
{

using test::imageOf;
using test::matOf;
using test::photoLike;

double meanDifference(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    const cv::Scalar mean = cv::mean(difference);
    return (mean[0] + mean[1] + mean[2]) / 3;
}

double lookOf(const cv::Mat& reference, const std::vector<uint8_t>& jpeg)
{
    Image decoded;
    EXPECT_TRUE(decodeJpeg(jpeg, decoded));
    const std::optional<ButteraugliScore> score =
        ButteraugliScorer().score(imageOf(reference), decoded);
    EXPECT_TRUE(score.has_value());
    return score ? score->norm3 : 1e9;
}

// Edges and odd sizes are where block and colour-grid arithmetic goes wrong:
// at the finest strength (every table entry 1) every size comes back as close
// as libjpeg's own encoding at quality 100 with the same colour resolution.
TEST(LookEncoder, EncodesEverySizeInBothColourLayouts)
{
    const cv::Size sizes[] = {{1, 1}, {7, 13}, {16, 16}, {17, 9}, {33, 65}, {250, 3}, {3, 250}};
    for (const cv::Size& size : sizes) {
        for (bool fullColour : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << size.width << "x" << size.height << (fullColour ? " 4:4:4" : " 4:2:0"));
            const cv::Mat image = photoLike(size.width, size.height);
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(encodeLookJpeg(imageOf(image), {1.0 / 128, fullColour}, bytes));
            Image decoded;
            ASSERT_TRUE(decodeJpeg(bytes, decoded));
            ASSERT_EQ(decoded.size(), (Size{image.cols, image.rows}));
            std::vector<uint8_t> plainBytes;
            ASSERT_TRUE(encodeJpeg(imageOf(image), 100, true, true, fullColour, plainBytes));
            Image plain;
            ASSERT_TRUE(decodeJpeg(plainBytes, plain));
            // Colour at half resolution is sharpened for the decoder's
            // upsampling, which may overshoot where colour changes every row.
            const double allowed = fullColour ? 1.0 : 1.15;
            EXPECT_LT(meanDifference(image, matOf(decoded)),
                      meanDifference(image, matOf(plain)) * allowed + 0.3);
        }
    }
}

TEST(LookEncoder, CoarserStrengthsGiveFewerBytesAndAWorseLook)
{
    const cv::Mat image = photoLike(256, 192);
    size_t lastBytes = SIZE_MAX;
    double lastLook = 0;
    for (double strength : {0.15, 0.5, 1.5}) {
        SCOPED_TRACE(strength);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(encodeLookJpeg(imageOf(image), {strength, false}, bytes));
        const double look = lookOf(image, bytes);
        EXPECT_LT(bytes.size(), lastBytes);
        EXPECT_GT(look, lastLook);
        lastBytes = bytes.size();
        lastLook = look;
    }
}

// The luma plane's quantized coefficients of the top row of blocks, and its
// table, as written.
struct LumaRow {
    std::vector<std::array<JCOEF, 64>> blocks;
    std::array<int, 64> table{};
    int components = 0; // of the file
};

LumaRow lumaRowOf(const std::vector<uint8_t>& jpeg)
{
    LumaRow out;
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    out.components = info.num_components;
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&info);
    const jpeg_component_info& luma = info.comp_info[0];
    JBLOCKARRAY rows = (*info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&info),
                                                       arrays[0], 0, 1, FALSE);
    for (JDIMENSION x = 0; x < luma.width_in_blocks; ++x) {
        std::array<JCOEF, 64> block{};
        std::copy(rows[0][x], rows[0][x] + 64, block.begin());
        out.blocks.push_back(block);
    }
    for (size_t i = 0; i < 64; ++i) {
        out.table[i] = luma.quant_table->quantval[i];
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return out;
}

// The JPEG transform's basis function (u across, v down) at a sample.
double basis(int u, int v, int x, int y)
{
    const float* rows = filter::dctBasis();
    return double(rows[u * 8 + x]) * double(rows[v * 8 + y]);
}

int componentsOf(const std::vector<uint8_t>& jpeg);

// Texture hides faint detail: by the quantizer's threshold alone, a
// coefficient of 0.65 steps is kept on smooth ground and dropped among
// strong texture, while 1.3 steps are kept among texture too.
TEST(LookEncoder, TextureRaisesTheThresholdOfFaintDetail)
{
    constexpr float kStep = 10;
    std::array<uint16_t, 64> table{};
    table.fill(uint16_t(kStep));
    const std::array<float, 64> reciprocals = look::reciprocalsOf(table);
    const auto levelOf = [&](double amount, bool textured) {
        float samples[64];
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                samples[y * 8 + x] = float(amount * kStep * basis(1, 1, x, y) +
                                           (textured ? 200 * basis(7, 6, x, y) : 0));
            }
        }
        float coefficients[64];
        look::forwardDct(samples, coefficients);
        JCOEF levels[64];
        look::quantize(coefficients, reciprocals, look::zeroingFor(samples, 8, 0), levels);
        EXPECT_NE(levels[6 * 8 + 7], textured ? 0 : 1) << "the texture itself";
        return levels[1 * 8 + 1];
    };
    EXPECT_EQ(levelOf(0.65, false), 1) << "faint detail on smooth ground";
    EXPECT_EQ(levelOf(0.65, true), 0) << "faint detail among texture";
    EXPECT_EQ(levelOf(1.3, true), 1) << "clear detail among texture";
}

// Written whole, in either colour layout: detail of 0.65 steps is dropped
// among strong texture, while 0.9 steps survive on smooth ground (where the
// weighing of levels against their bits alone decides) and 1.3 steps survive
// both. Tinted, so that the colour planes are written too.
TEST(LookEncoder, FaintDetailIsDroppedOnlyAmongTexture)
{
    for (bool fullColour : {false, true}) {
        SCOPED_TRACE(fullColour ? "4:4:4" : "4:2:0");
        const LookSettings settings{1.0, fullColour};
        std::vector<uint8_t> jpeg;
        Image tint(32, 16, 3);
        for (int y = 0; y < tint.height(); ++y) {
            for (int x = 0; x < tint.width(); ++x) {
                tint.row(y)[3 * x] = 131;
                tint.row(y)[3 * x + 1] = tint.row(y)[3 * x + 2] = 128;
            }
        }
        ASSERT_TRUE(encodeLookJpeg(tint, settings, jpeg));
        ASSERT_EQ(componentsOf(jpeg), 3);
        const int step = lumaRowOf(jpeg).table[1 * 8 + 1];
        ASSERT_GT(step, 4);
        // Blocks across: smooth with faint detail, textured with faint detail,
        // smooth with clear detail, textured with clear detail, all in luma.
        const double amounts[] = {0.9, 0.65, 1.3, 1.3};
        cv::Mat image(16, 32, CV_8UC3);
        for (int b = 0; b < 4; ++b) {
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 8; ++x) {
                    double value = 128 + amounts[b] * step * basis(1, 1, x, y % 8);
                    if (b % 2 == 1) {
                        value += 200 * basis(7, 6, x, y % 8);
                    }
                    const auto v = uchar(std::lround(value));
                    image.at<cv::Vec3b>(y, b * 8 + x) =
                        cv::Vec3b(uchar(std::min(v + 3, 255)), v, v);
                }
            }
        }
        ASSERT_TRUE(encodeLookJpeg(imageOf(image), settings, jpeg));
        const LumaRow row = lumaRowOf(jpeg);
        ASSERT_EQ(row.blocks.size(), 4u);
        EXPECT_EQ(row.blocks[0][1 * 8 + 1], 1) << "faint detail on smooth ground";
        EXPECT_EQ(row.blocks[1][1 * 8 + 1], 0) << "faint detail among texture";
        EXPECT_EQ(row.blocks[2][1 * 8 + 1], 1) << "clear detail on smooth ground";
        EXPECT_EQ(row.blocks[3][1 * 8 + 1], 1) << "clear detail among texture";
        EXPECT_NE(row.blocks[1][6 * 8 + 7], 0) << "the texture itself";
    }
}

double linearBrightness(const cv::Vec3b& bgr)
{
    const auto linear = [](uchar v) {
        return std::pow(v / 255.0, 2.2);
    };
    return 0.2126 * linear(bgr[2]) + 0.7152 * linear(bgr[1]) + 0.0722 * linear(bgr[0]);
}

double meanBrightnessError(const cv::Mat& a, const cv::Mat& b)
{
    double sum = 0;
    for (int y = 0; y < a.rows; ++y) {
        for (int x = 0; x < a.cols; ++x) {
            sum += std::fabs(linearBrightness(a.at<cv::Vec3b>(y, x)) -
                             linearBrightness(b.at<cv::Vec3b>(y, x)));
        }
    }
    return sum / double(a.total());
}

// Where saturated colours meet, colour at half resolution comes back blurred
// and, added to unchanged luma, gives pixels of the wrong brightness; the
// luma is corrected for it, so the edges keep their brightness far better
// than in libjpeg's own 4:2:0 at quality 100 (about 6 times; 1.2 times
// without the correction), and look far closer too.
TEST(LookEncoder, ColourEdgesKeepTheirBrightnessAtHalfColour)
{
    cv::Mat image(96, 96, CV_8UC3);
    const cv::Vec3b colours[] = {{0, 0, 230}, {10, 10, 10}, {40, 200, 30}, {220, 40, 40}};
    for (int y = 0; y < image.rows; ++y) {
        for (int x = 0; x < image.cols; ++x) {
            // Stripes of odd widths, so edges fall inside the colour grid's cells.
            image.at<cv::Vec3b>(y, x) = colours[(x / 3 + y / 5) % 4];
        }
    }
    std::vector<uint8_t> look;
    ASSERT_TRUE(encodeLookJpeg(imageOf(image), {1.0 / 128, false}, look));
    std::vector<uint8_t> plain;
    ASSERT_TRUE(encodeJpeg(imageOf(image), 100, true, true, false, plain));
    Image lookDecoded, plainDecoded;
    ASSERT_TRUE(decodeJpeg(look, lookDecoded));
    ASSERT_TRUE(decodeJpeg(plain, plainDecoded));
    const double lookError = meanBrightnessError(image, matOf(lookDecoded));
    const double plainError = meanBrightnessError(image, matOf(plainDecoded));
    EXPECT_LT(lookError, plainError / 2);
    EXPECT_LT(lookOf(image, look), lookOf(image, plain) / 2);
}

// What the search reports is what the file holds, at or below the target, and
// a much looser target costs fewer bytes. (The measure is not smooth in the
// strength, so close targets may come out either way.)
TEST(LookEncoder, SearchMeetsTheTargetOnTheWholePicture)
{
    const cv::Mat image = photoLike(320, 240);
    std::vector<size_t> sizes;
    for (double target : {0.7, 1.0, 2.0}) {
        SCOPED_TRACE(target);
        const std::optional<LookEncoding> encoded = encodeForLook(imageOf(image), target);
        ASSERT_TRUE(encoded.has_value());
        EXPECT_TRUE(encoded->wholePictureScored);
        EXPECT_LE(encoded->look, target);
        EXPECT_NEAR(lookOf(image, encoded->bytes), encoded->look, 1e-6);
        sizes.push_back(encoded->bytes.size());
    }
    EXPECT_LT(sizes[2], sizes[0]);
}

// A photo above the scored size is searched on tiles; the whole of it is
// written, and its look is close to what the tiles predicted.
TEST(LookEncoder, LargePicturesAreSearchedOnTiles)
{
    const cv::Mat image = photoLike(1400, 1100);
    ASSERT_GT(int64_t(image.total()), kMaxScoredPixels);
    const std::optional<LookEncoding> encoded = encodeForLook(imageOf(image), 1.0);
    ASSERT_TRUE(encoded.has_value());
    EXPECT_FALSE(encoded->wholePictureScored);
    Image decoded;
    ASSERT_TRUE(decodeJpeg(encoded->bytes, decoded));
    EXPECT_EQ(decoded.size(), (Size{image.cols, image.rows}));
    EXPECT_LE(encoded->look, 1.0);
    EXPECT_NEAR(lookOf(image, encoded->bytes), encoded->look, 0.25);
}

// Scoring parts of a picture counts as libjxl counts the whole: regions that
// cover it all give libjxl's own figures, and a part gets its own.
TEST(ButteraugliScorer, RegionsAreScoredAsTheWholeIs)
{
    const cv::Mat photo = photoLike(200, 120);
    const Image image = imageOf(photo);
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(encodeLookJpeg(image, {0.8, false}, jpeg));
    Image decoded;
    ASSERT_TRUE(decodeJpeg(jpeg, decoded));
    const ButteraugliScorer scorer;
    const std::optional<ButteraugliScore> whole = scorer.score(image, decoded);
    const std::optional<ButteraugliScore> halves =
        scorer.score(image, decoded, {Rect{0, 0, 200, 60}, Rect{0, 60, 200, 60}});
    ASSERT_TRUE(whole && halves);
    EXPECT_NEAR(halves->norm3, whole->norm3, 1e-3 * whole->norm3);
    EXPECT_NEAR(halves->max, whole->max, 1e-6);
    const std::optional<ButteraugliScore> part = scorer.score(image, decoded, {Rect{0, 0, 50, 50}});
    ASSERT_TRUE(part.has_value());
    EXPECT_NE(part->norm3, whole->norm3);
    EXPECT_FALSE(scorer.score(image, decoded, {Rect{150, 0, 60, 10}}).has_value())
        << "a region outside the picture";
}

int componentsOf(const std::vector<uint8_t>& jpeg)
{
    return lumaRowOf(jpeg).components;
}

// A black-and-white photo needs no colour planes: it is written as luma
// alone, in fewer bytes, and comes back as the same grey pixels the three
// planes would have given; one tinted pixel brings the colour planes back.
TEST(LookEncoder, GreyPicturesAreWrittenAsLumaAlone)
{
    cv::Mat grey;
    cv::cvtColor(photoLike(100, 75), grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(grey, grey, cv::COLOR_GRAY2BGR);
    cv::Mat tinted = grey.clone();
    tinted.at<cv::Vec3b>(74, 99)[2] ^= 1;
    ASSERT_TRUE(isGrey(imageOf(grey)));
    ASSERT_FALSE(isGrey(imageOf(tinted)));
    for (bool fullColour : {false, true}) {
        SCOPED_TRACE(fullColour ? "4:4:4" : "4:2:0");
        std::vector<uint8_t> greyJpeg, tintedJpeg;
        ASSERT_TRUE(encodeLookJpeg(imageOf(grey), {0.5, fullColour}, greyJpeg));
        ASSERT_TRUE(encodeLookJpeg(imageOf(tinted), {0.5, fullColour}, tintedJpeg));
        EXPECT_EQ(componentsOf(greyJpeg), 1);
        EXPECT_EQ(componentsOf(tintedJpeg), 3);
        EXPECT_LT(greyJpeg.size(), tintedJpeg.size());
        Image fromGrey, fromTinted;
        ASSERT_TRUE(decodeJpeg(greyJpeg, fromGrey));
        ASSERT_TRUE(decodeJpeg(tintedJpeg, fromTinted));
        ASSERT_EQ(fromGrey.size(), (Size{grey.cols, grey.rows}));
        ASSERT_TRUE(isGrey(fromGrey));
        EXPECT_LT(meanDifference(matOf(fromGrey), matOf(fromTinted)), 0.3);
        EXPECT_NEAR(lookOf(grey, greyJpeg), lookOf(tinted, tintedJpeg), 0.05);
    }
    const std::optional<LookEncoding> searched = encodeForLook(imageOf(grey), 1.0);
    ASSERT_TRUE(searched.has_value());
    EXPECT_EQ(componentsOf(searched->bytes), 1);
    EXPECT_LE(lookOf(grey, searched->bytes), 1.0);
}

TEST(LookEncoder, RefusesWhatItCannotEncodeOrDecode)
{
    std::vector<uint8_t> bytes{1, 2, 3};
    Image grey(8, 8, 1), withAlpha(8, 8, 4);
    grey.fill(5);
    withAlpha.fill(5);
    for (const Image& image : {Image(), grey, withAlpha}) {
        EXPECT_FALSE(encodeLookJpeg(image, {}, bytes));
        EXPECT_TRUE(bytes.empty());
        EXPECT_FALSE(encodeForLook(image, 1.0).has_value());
    }
    EXPECT_FALSE(encodeForLook(imageOf(photoLike(16, 16)), 0.0).has_value());

    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(encodeLookJpeg(imageOf(photoLike(64, 64)), {}, jpeg));
    Image decoded;
    for (size_t keep : {size_t(0), size_t(2), jpeg.size() / 3}) {
        SCOPED_TRACE(keep);
        EXPECT_FALSE(
            decodeJpeg(std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + long(keep)), decoded));
    }
}

// A picture large enough to be searched on tiles fills its limit: the
// whole picture's bytes lead once the limit is bracketed, and are counted in
// the scans the file is written in.
TEST(LookEncoder, ALargePictureFillsItsByteLimit)
{
    const cv::Mat picture = photoLike(1800, 1200);
    for (const size_t limit : {size_t(300'000), size_t(120'000)}) {
        SCOPED_TRACE(limit);
        const std::optional<LookEncoding> encoding = encodeForSize(imageOf(picture), limit);
        ASSERT_TRUE(encoding.has_value());
        EXPECT_FALSE(encoding->wholePictureScored);
        EXPECT_LE(encoding->bytes.size(), limit);
        EXPECT_GE(encoding->bytes.size(), limit * 93 / 100);
    }
}

} // namespace
} // namespace kalvio::engine
