// SPDX-License-Identifier: GPL-3.0-or-later
// Our own 8x8 transform against the plain transform by its definition.
#include "engine/Engine.h"
#include "support/ImageMat.h"
#include "support/TestPhotos.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

namespace
{

cv::Mat filtered(const cv::Mat& source, kalvio::engine::filter::TransformPath path)
{
    kalvio::engine::FilterOptions options;
    options.transform = path;
    cv::Mat image = source.clone();
    kalvio::engine::Image view = kalvio::test::imageOf(image);
    kalvio::engine::filterImageBlocks(view, options);
    return image;
}

} // namespace

// The two paths compute the same exact-math DCT-II with different float
// operation orders, so a sample may come out one step apart where a value lands
// near .5, and a block whose sums sit right on a classification threshold may
// take the neighbouring table. Both are rare: at most 0.01 % of the samples may
// differ at all.
TEST(FastTransform, MatchesReferenceOnRealPhotos)
{
    KALVIO_REQUIRE_PHOTOS();
    for (const char* name :
         {"nikon_d750_small.jpg", "canon_eos_50d_adobe_rgb.jpg", "nikon_d800e_display_p3.jpg",
          "greyscale_concert.jpg", "canon_eos_5d_mark_iii_22mp.jpg"}) {
        cv::Mat source = cv::imread(kalvio::test::photo(name), cv::IMREAD_COLOR);
        ASSERT_FALSE(source.empty()) << name;
        if (source.total() > 2'000'000) {
            // A 1536 x 1024 crop keeps the slow reference quick under sanitizers.
            source = source(cv::Rect(2000, 1400, 1536, 1024)).clone();
        }
        const cv::Mat reference =
            filtered(source, kalvio::engine::filter::TransformPath::Reference);
        const cv::Mat fast = filtered(source, kalvio::engine::filter::TransformPath::Fast);
        cv::Mat diff;
        cv::absdiff(reference, fast, diff);
        const double differing = cv::countNonZero(diff.reshape(1));
        const double samples = static_cast<double>(diff.total()) * diff.channels();
        EXPECT_LE(differing / samples, 0.0001) << name << ": " << differing << " of " << samples;
    }
}

TEST(FastTransform, MatchesReferenceOnNoise)
{
    // Noise reaches every table and the no-table case; the blocks far from a
    // threshold must agree to the float rounding of one step.
    cv::Mat source(256, 256, CV_8UC3);
    cv::RNG(3).fill(source, cv::RNG::NORMAL, 128, 30);
    const cv::Mat reference = filtered(source, kalvio::engine::filter::TransformPath::Reference);
    const cv::Mat fast = filtered(source, kalvio::engine::filter::TransformPath::Fast);
    cv::Mat diff;
    cv::absdiff(reference, fast, diff);
    EXPECT_LE(cv::countNonZero(diff.reshape(1)), diff.total() * 3 / 10000);
}
