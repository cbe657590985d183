// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>

using namespace kalvio::engine;

namespace kalvio::engine
{
inline void PrintTo(const Size& size, std::ostream* os)
{
    *os << size.width << "x" << size.height;
}
} // namespace kalvio::engine

namespace
{

struct FitCase {
    Size source;
    int maxEdge;
    double maxMegapixels;
    Size expected;
};

void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << c.source.width << "x" << c.source.height << " edge " << c.maxEdge << " MP "
        << c.maxMegapixels;
}

class FittedSizeTest : public testing::TestWithParam<FitCase>
{
};

// The shorter side that goes with a longer side of `l` in `source`'s ratio,
// rounded to nearest (at least 1).
int64_t shortSideFor(Size source, int64_t l)
{
    const double ratio = static_cast<double>(std::min(source.width, source.height)) /
                         std::max(source.width, source.height);
    return std::max<int64_t>(1, std::llround(ratio * static_cast<double>(l)));
}

bool withinLimits(int64_t l, int64_t s, int maxEdge, double maxMegapixels)
{
    return (maxEdge <= 0 || l <= maxEdge) &&
           (maxMegapixels <= 0 || static_cast<double>(l * s) <= maxMegapixels * 1e6);
}

TEST_P(FittedSizeTest, IsTheLargestSizeWithinTheLimits)
{
    const FitCase c = GetParam();
    const Size got = fittedSize(c.source, c.maxEdge, c.maxMegapixels);
    EXPECT_EQ(got, c.expected);

    if (c.source.width <= 0 || c.source.height <= 0) {
        return;
    }
    // The properties behind the expected sizes, checked on their own.
    EXPECT_LE(got.width, c.source.width);
    EXPECT_LE(got.height, c.source.height);
    EXPECT_GE(got.width, 1);
    EXPECT_GE(got.height, 1);
    if (got == c.source) {
        return;
    }
    const bool landscape = c.source.width >= c.source.height;
    EXPECT_EQ(landscape, got.width >= got.height) << "orientation kept";
    const int64_t l = std::max(got.width, got.height);
    const int64_t s = std::min(got.width, got.height);
    EXPECT_EQ(s, shortSideFor(c.source, l)) << "aspect ratio kept";
    if (got != Size{1, 1}) {
        EXPECT_TRUE(withinLimits(l, s, c.maxEdge, c.maxMegapixels));
    }
    // One pixel longer would break a limit: nothing larger was passed over.
    EXPECT_FALSE(withinLimits(l + 1, shortSideFor(c.source, l + 1), c.maxEdge, c.maxMegapixels));
}

INSTANTIATE_TEST_SUITE_P(
    FittedSize, FittedSizeTest,
    testing::Values(
        // no limit, or already within it: unchanged, never enlarged
        FitCase{{6000, 4000}, 0, 0, {6000, 4000}}, FitCase{{800, 600}, 2560, 0, {800, 600}},
        FitCase{{100, 50}, 5000, 100, {100, 50}},
        // exactly at both limits
        FitCase{{800, 600}, 800, 0.48, {800, 600}},
        // edge limits: landscape, portrait, square (4000 x 2560 / 6000 = 1706.7)
        FitCase{{6000, 4000}, 2560, 0, {2560, 1707}}, FitCase{{4000, 6000}, 2560, 0, {1707, 2560}},
        FitCase{{3000, 3000}, 1000, 0, {1000, 1000}},
        // 2000 x 1000 / 3001 = 666.4 rounds down
        FitCase{{3001, 2000}, 1000, 0, {1000, 666}},
        // megapixel limits: the exact scale gives 4242.6 x 2828.4, and 4243 x
        // 2829 (rounded) is 12,003,447 pixels, over; 4242 x 2828 is under
        FitCase{{6000, 4000}, 0, 12, {4242, 2828}}, FitCase{{4000, 6000}, 0, 12, {2828, 4242}},
        FitCase{{2000, 2000}, 0, 1, {1000, 1000}},
        // both limits: the pixel limit binds (1732 x 1155 = 2,000,460 is over)...
        FitCase{{6000, 4000}, 2560, 2, {1731, 1154}},
        // ... or the edge limit does
        FitCase{{6000, 4000}, 1000, 24, {1000, 667}},
        // one pixel wide: the short side stays 1 however far the long one shrinks
        FitCase{{1, 10000}, 100, 0, {1, 100}}, FitCase{{2, 10000}, 100, 0, {1, 100}},
        FitCase{{10000, 1}, 0, 0.005, {5000, 1}}, FitCase{{1, 1}, 1, 0, {1, 1}},
        // a pixel limit below one pixel still leaves one
        FitCase{{6000, 4000}, 0, 1e-9, {1, 1}}, FitCase{{5000, 1}, 0, 1e-6, {1, 1}},
        // nothing to fit
        FitCase{{0, 0}, 100, 1, {0, 0}}));

} // namespace
