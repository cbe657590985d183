// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/look/ScanScripts.h"
#include "engine/LookEncoder.h"
#include "support/ImageMat.h"
#include "support/PhotoLike.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace kalvio::engine::look
{
namespace
{

// Every script writes the same coefficients, in colour (both layouts) and in
// grey: the pictures decode alike to the last pixel, and the smallest one is
// the one chosen.
TEST(ScanScripts, EveryScriptWritesTheSamePictureAndTheSmallestIsChosen)
{
    // The grey picture goes back to three equal channels, so it enters the encoder in the same
    // form as the colour cases.
    cv::Mat grey;
    cv::cvtColor(test::photoLike(120, 90), grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(grey, grey, cv::COLOR_GRAY2BGR);
    struct Case {
        const char* what;
        cv::Mat image;
        bool fullColour;
    };
    // 123 x 77 is a multiple of neither 8 nor 16, so the blocks at the right and bottom edges are
    // only partly covered by the picture.
    const Case cases[] = {{"4:2:0", test::photoLike(123, 77), false},
                          {"4:4:4", test::photoLike(123, 77), true},
                          {"grey", grey, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> jpeg;
        ASSERT_TRUE(encodeLookJpeg(test::imageOf(c.image), {0.8, c.fullColour}, jpeg));
        Image reference;
        ASSERT_TRUE(decodeJpeg(jpeg, reference));
        // The input file counts too: if no script beats it, its own size stays the expected
        // minimum.
        size_t smallestSize = jpeg.size();
        for (int script = 0; script < kScanScripts; ++script) {
            SCOPED_TRACE(script);
            std::vector<uint8_t> rewritten;
            ASSERT_TRUE(rewriteWithScans(jpeg, script, rewritten));
            smallestSize = std::min(smallestSize, rewritten.size());
            Image decoded;
            ASSERT_TRUE(decodeJpeg(rewritten, decoded));
            // The infinity norm is the largest difference in a single channel, so 0 means
            // identical pixels.
            EXPECT_EQ(cv::norm(test::matOf(decoded), test::matOf(reference), cv::NORM_INF), 0);
            // Written directly with the script, the same bytes.
            std::vector<uint8_t> direct;
            ASSERT_TRUE(
                encodeLookJpeg(test::imageOf(c.image), {0.8, c.fullColour, script}, direct));
            EXPECT_EQ(direct, rewritten);
        }
        std::vector<uint8_t> smallest;
        const int chosen = smallestScanScript(jpeg, smallest);
        EXPECT_EQ(smallest.size(), smallestSize);
        std::vector<uint8_t> again;
        // Two scripts could tie in size, so the returned number is checked by the bytes it gives.
        ASSERT_TRUE(rewriteWithScans(jpeg, chosen, again));
        EXPECT_EQ(again, smallest);
    }
    // The output starts with a byte in it, so finding it empty shows that a failed rewrite clears
    // it.
    std::vector<uint8_t> out{1};
    EXPECT_FALSE(rewriteWithScans({0xFF, 0xD8, 0xFF}, 1, out));
    EXPECT_TRUE(out.empty());
}

} // namespace
} // namespace kalvio::engine::look
