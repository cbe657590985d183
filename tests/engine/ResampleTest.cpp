// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Resample.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <numbers>
#include <ostream>
#include <random>
#include <vector>

using namespace kalvio::engine;

namespace kalvio::engine::resample
{
void PrintTo(Loops loops, std::ostream* os)
{
    *os << (loops == Loops::Fastest ? "fastest loops" : "portable loops");
}
} // namespace kalvio::engine::resample

namespace
{

// -------------------------------------------------------------- resampleRgba8

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    RgbaImage(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4, 0) {}
    uint8_t* at(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t* at(int x, int y) const
    {
        return &pixels[(static_cast<size_t>(y) * width + x) * 4];
    }
};

double toLinear(double byte)
{
    const double e = byte / 255.0;
    return e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4);
}

double toSrgb(double linear)
{
    linear = std::clamp(linear, 0.0, 1.0);
    const double e =
        linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return e * 255.0;
}

uint8_t toByte(double v)
{
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
}

RgbaImage flat(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    RgbaImage image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = image.at(x, y);
            p[0] = r, p[1] = g, p[2] = b, p[3] = a;
        }
    }
    return image;
}

// Opaque grey from a linear-light value at each pixel.
template <typename F> RgbaImage greyFromLinear(int w, int h, F linearAt)
{
    RgbaImage image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t v = toByte(toSrgb(linearAt(x, y)));
            uint8_t* p = image.at(x, y);
            p[0] = p[1] = p[2] = v, p[3] = 255;
        }
    }
    return image;
}

// Random premultiplied pixels: colour never above alpha, and a quarter of them
// opaque, as most real pixels are.
RgbaImage noise(int w, int h, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    RgbaImage image(w, h);
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        const int a = byte(rng) < 64 ? 255 : byte(rng);
        for (int c = 0; c < 3; ++c) {
            image.pixels[i + static_cast<size_t>(c)] =
                static_cast<uint8_t>(std::uniform_int_distribution<int>(0, a)(rng));
        }
        image.pixels[i + 3] = static_cast<uint8_t>(a);
    }
    return image;
}

// Calls f(x, y) for the pixels at least 3 pixels (Lanczos-3's reach) from
// every edge of `image`.
template <typename F> void forInterior(const RgbaImage& image, F f)
{
    for (int y = 3; y + 3 < image.height; ++y) {
        for (int x = 3; x + 3 < image.width; ++x) {
            f(x, y);
        }
    }
}

// Every test of the output runs with the loops of both kinds.
class ResampleTest : public testing::TestWithParam<resample::Loops>
{
protected:
    RgbaImage resampled(const RgbaImage& src, int w, int h,
                        const ParallelRunner& runner = runOnCallingThread) const
    {
        RgbaImage out(w, h);
        EXPECT_TRUE(resample::resampleRgba8With(GetParam(), src.pixels.data(), src.width,
                                                src.height, out.pixels.data(), w, h, runner));
        return out;
    }
};

TEST_P(ResampleTest, EveryGreyLevelAndSomeColoursComeBackExactlyWhenFlat)
{
    for (int level = 0; level < 256; ++level) {
        const auto v = static_cast<uint8_t>(level);
        const RgbaImage out = resampled(flat(37, 29, v, v, v), 13, 11);
        const std::vector<uint8_t> expected = flat(13, 11, v, v, v).pixels;
        ASSERT_EQ(out.pixels, expected) << "grey " << level;
    }
    struct Colour {
        uint8_t r, g, b, a;
    };
    // Saturated, dark, light, and premultiplied ones that are not opaque.
    const Colour colours[] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                              {1, 2, 3, 255},     {254, 253, 1, 255}, {201, 87, 33, 255},
                              {100, 50, 20, 128}, {3, 0, 1, 4},       {0, 0, 0, 0}};
    const Size sizes[][2] = {{{37, 29}, {13, 11}}, {{500, 3}, {7, 1}}, {{5, 4}, {12, 9}}};
    for (const Colour& c : colours) {
        for (const auto& [from, to] : sizes) {
            const RgbaImage out =
                resampled(flat(from.width, from.height, c.r, c.g, c.b, c.a), to.width, to.height);
            ASSERT_EQ(out.pixels, flat(to.width, to.height, c.r, c.g, c.b, c.a).pixels)
                << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << " to "
                << to.width << "x" << to.height;
        }
    }
}

// Fine black and white detail shrinks to the mean of its light, not of its
// sRGB numbers: half the light is sRGB 187.5, where averaging the bytes would
// give 127.5. Shrinking by a non-integer factor keeps the pattern from lining
// up with the output grid.
TEST_P(ResampleTest, FineDetailShrinksToItsMeanInLinearLight)
{
    struct Pattern {
        const char* name;
        bool (*white)(int x, int y);
    };
    const Pattern patterns[] = {
        {"checkerboard",
         [](int x, int y) {
             return (x + y) % 2 == 1;
         }},
        {"columns",
         [](int x, int) {
             return x % 2 == 1;
         }},
        {"rows",
         [](int, int y) {
             return y % 2 == 1;
         }},
    };
    const double mean = toSrgb(0.5);
    for (const Pattern& p : patterns) {
        const RgbaImage src = greyFromLinear(301, 203, [&](int x, int y) { return p.white(x, y); });
        const RgbaImage out = resampled(src, 113, 77);
        // Where the kernel lies whole inside the image the lines cancel out to
        // the byte on either side of 187.5. Nearer the edges the cut kernel
        // sees the lines unevenly, as any filter that
        // does not invent pixels past the edge must (sRGB 177 in the first
        // output column of the 1-pixel columns).
        forInterior(out, [&](int x, int y) {
            EXPECT_NEAR(out.at(x, y)[0], mean, 1.0) << p.name << " at " << x << "," << y;
        });
    }
}

// A step between two greys, shrunk by an integer and a non-integer factor,
// horizontally and vertically, landing on an output pixel boundary and inside
// an output pixel.
TEST_P(ResampleTest, AnEdgeStaysSharpWithLittleRinging)
{
    const uint8_t dark = 50, light = 200;
    const double lo = toLinear(dark), hi = toLinear(light), step = hi - lo;
    const int length = 400;
    for (const int outLength : {100, 130}) {
        for (const int stepAt : {200, 211}) {
            for (const bool vertical : {false, true}) {
                RgbaImage src =
                    flat(vertical ? 12 : length, vertical ? length : 12, dark, dark, dark);
                for (int y = 0; y < src.height; ++y) {
                    for (int x = 0; x < src.width; ++x) {
                        if ((vertical ? y : x) >= stepAt) {
                            std::fill_n(src.at(x, y), 3, light);
                        }
                    }
                }
                const RgbaImage out =
                    resampled(src, vertical ? 3 : outLength, vertical ? outLength : 3);
                SCOPED_TRACE(testing::Message() << length << " to " << outLength << ", step at "
                                                << stepAt << (vertical ? " vertical" : ""));
                // where the step lands, in output pixels
                const double edge = stepAt * static_cast<double>(outLength) / length;
                int between = 0;
                int firstLight = -1;
                for (int i = 0; i < outLength; ++i) {
                    const uint8_t* p = vertical ? out.at(1, i) : out.at(i, 1);
                    const double v = (toLinear(p[0]) - lo) / step; // 0 dark, 1 light
                    // Past Lanczos-3's reach of 3 output pixels, the flat levels exactly.
                    if (i + 0.5 < edge - 3) {
                        EXPECT_EQ(p[0], dark) << i;
                    } else if (i + 0.5 > edge + 3) {
                        EXPECT_EQ(p[0], light) << i;
                    }
                    // Lanczos-3's own step response over- and undershoots
                    // by 7.0% of the step, in light (7.3% sampled here).
                    // Below a dark level that is most of its light: sRGB 50
                    // next to 200 dips to 0 when the step falls mid-pixel.
                    EXPECT_GE(v, -0.08) << i;
                    EXPECT_LE(v, 1.08) << i;
                    between += v > 0.1 && v < 0.9;
                    if (firstLight < 0 && v >= 0.5) {
                        firstLight = i;
                    }
                }
                // Dark to light within two output pixels (a blur takes many),
                // and in the right place.
                EXPECT_LE(between, 2);
                EXPECT_NEAR(firstLight, edge, 1.0);
            }
        }
    }
}

// A sine grating of a frequency the output cannot hold must come out as its
// mean, not as a coarser grating; sampling the nearest source pixel is the
// counter-example that shows the grating would alias.
TEST_P(ResampleTest, DetailTooFineForTheOutputDoesNotAlias)
{
    struct Grating {
        const char* name;
        double fx, fy; // cycles a source pixel
    };
    const Grating gratings[] = {
        {"horizontal", 0.37, 0}, {"vertical", 0, 0.37}, {"diagonal", 0.29, 0.23}};
    const int w = 540, h = 420, outW = 120, outH = 93;
    for (const Grating& g : gratings) {
        const RgbaImage src = greyFromLinear(w, h, [&](int x, int y) {
            return 0.5 + 0.4 * std::sin(2 * std::numbers::pi * (g.fx * x + g.fy * y));
        });
        const RgbaImage out = resampled(src, outW, outH);
        double lo = 1, hi = 0, nearestLo = 1, nearestHi = 0;
        // As with the lines above, the cut kernel at the edges lets some of
        // the grating through (up to sRGB 192 here); inside it must not.
        forInterior(out, [&](int x, int y) {
            const double v = toLinear(out.at(x, y)[0]);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            const int sx = static_cast<int>((x + 0.5) * w / outW);
            const int sy = static_cast<int>((y + 0.5) * h / outH);
            const double n = toLinear(src.at(sx, sy)[0]);
            nearestLo = std::min(nearestLo, n);
            nearestHi = std::max(nearestHi, n);
        });
        // Nearest sampling keeps most of the grating's 0.8 swing.
        EXPECT_GT(nearestHi - nearestLo, 0.6) << g.name;
        // The filter leaves the mean, give or take a byte's step (0.0046 in
        // light near it).
        EXPECT_LT(hi - lo, 0.01) << g.name;
        EXPECT_NEAR((hi + lo) / 2, 0.5, 0.01) << g.name;
    }
}

// -------------------------------------------------------- sizes and bounds

TEST_P(ResampleTest, WritesExactlyTheOutputAndKeepsColourWithinAlpha)
{
    const Size cases[][2] = {{{1, 1}, {1, 1}},     {{7, 5}, {3, 2}},     {{1, 301}, {1, 17}},
                             {{301, 1}, {17, 1}},  {{1000, 1}, {1, 1}},  {{1, 1}, {5, 3}},
                             {{3, 2}, {7, 5}},     {{97, 61}, {96, 60}}, {{9, 800}, {5, 1}},
                             {{200, 3}, {1, 300}}, {{33, 17}, {33, 17}}};
    constexpr size_t kGuard = 64;
    constexpr uint8_t kCanary = 0xA5;
    unsigned seed = 1;
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(testing::Message()
                     << from.width << "x" << from.height << " to " << to.width << "x" << to.height);
        const RgbaImage src = noise(from.width, from.height, seed++);
        const size_t size = static_cast<size_t>(to.width) * to.height * 4;
        std::vector<uint8_t> buffer(size + 2 * kGuard, kCanary);
        ASSERT_TRUE(resample::resampleRgba8With(GetParam(), src.pixels.data(), src.width,
                                                src.height, buffer.data() + kGuard, to.width,
                                                to.height, runOnCallingThread));
        EXPECT_TRUE(std::all_of(buffer.begin(), buffer.begin() + kGuard,
                                [](uint8_t b) { return b == kCanary; }));
        EXPECT_TRUE(std::all_of(buffer.end() - kGuard, buffer.end(),
                                [](uint8_t b) { return b == kCanary; }));
        const std::vector<uint8_t> out(buffer.begin() + kGuard, buffer.end() - kGuard);
        for (size_t i = 0; i < size; i += 4) {
            ASSERT_LE(std::max({out[i], out[i + 1], out[i + 2]}), out[i + 3]) << "pixel " << i / 4;
        }
        // The same size is the identity: every weight but the centre one is 0.
        if (from == to) {
            EXPECT_EQ(out, src.pixels);
        }
    }
}

TEST(Resample, RefusesBadArgumentsWithoutTouchingTheOutput)
{
    const std::vector<uint8_t> src(16 * 4, 9);
    std::vector<uint8_t> dst(16 * 4, 7);
    struct Args {
        const uint8_t* src;
        int sw, sh;
        uint8_t* dst;
        int dw, dh;
    };
    const Args cases[] = {
        {nullptr, 4, 4, dst.data(), 2, 2},    {src.data(), 4, 4, nullptr, 2, 2},
        {src.data(), 0, 4, dst.data(), 2, 2}, {src.data(), 4, -1, dst.data(), 2, 2},
        {src.data(), 4, 4, dst.data(), 0, 2}, {src.data(), 4, 4, dst.data(), 2, -3}};
    for (const Args& a : cases) {
        EXPECT_FALSE(resampleRgba8(a.src, a.sw, a.sh, a.dst, a.dw, a.dh));
    }
    EXPECT_EQ(dst, std::vector<uint8_t>(16 * 4, 7));
}

// ------------------------------------------------------ against a reference

// The filter of one axis as a dense matrix, by its definition: Lanczos-3 over
// pixel centres, widened by the shrink factor, renormalised over the samples
// inside the image.
std::vector<std::vector<double>> referenceWeights(int srcSize, int dstSize)
{
    const double scale = static_cast<double>(srcSize) / dstSize;
    const double stretch = std::max(1.0, scale);
    auto sinc = [](double x) {
        return x == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
    };
    std::vector<std::vector<double>> w(static_cast<size_t>(dstSize),
                                       std::vector<double>(static_cast<size_t>(srcSize), 0.0));
    for (int i = 0; i < dstSize; ++i) {
        double total = 0;
        for (int j = 0; j < srcSize; ++j) {
            const double x = (j + 0.5 - (i + 0.5) * scale) / stretch;
            const double v = std::abs(x) < 3 ? sinc(x) * sinc(x / 3) : 0.0;
            w[static_cast<size_t>(i)][static_cast<size_t>(j)] = v;
            total += v;
        }
        for (double& v : w[static_cast<size_t>(i)]) {
            v /= total;
        }
    }
    return w;
}

// Each output pixel straight from the source pixels, with the product of the
// two axes' weights, in double precision.
RgbaImage referenceResample(const RgbaImage& src, int w, int h)
{
    const auto wx = referenceWeights(src.width, w);
    const auto wy = referenceWeights(src.height, h);
    RgbaImage out(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double sum[4] = {};
            for (int j = 0; j < src.height; ++j) {
                const double a = wy[static_cast<size_t>(y)][static_cast<size_t>(j)];
                if (a == 0) {
                    continue;
                }
                for (int i = 0; i < src.width; ++i) {
                    const double weight = a * wx[static_cast<size_t>(x)][static_cast<size_t>(i)];
                    if (weight == 0) {
                        continue;
                    }
                    const uint8_t* p = src.at(i, j);
                    for (int c = 0; c < 3; ++c) {
                        sum[c] += weight * toLinear(p[c]);
                    }
                    sum[3] += weight * p[3] / 255.0;
                }
            }
            uint8_t* p = out.at(x, y);
            p[3] = toByte(sum[3] * 255.0);
            for (int c = 0; c < 3; ++c) {
                p[c] = std::min(toByte(toSrgb(sum[c])), p[3]);
            }
        }
    }
    return out;
}

// Random noise rings more than any photo; float sums and the reference's
// doubles may fall on either side of a rounding boundary, so 1 apart at most.
TEST_P(ResampleTest, MatchesADirectDoublePrecisionReference)
{
    const Size cases[][2] = {{{64, 48}, {29, 21}}, {{24, 1500}, {11, 700}}, {{9, 7}, {20, 15}},
                             {{1, 300}, {1, 97}},  {{300, 2}, {41, 1}},     {{50, 40}, {49, 40}},
                             {{40, 30}, {4, 3}}};
    unsigned seed = 100;
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(testing::Message()
                     << from.width << "x" << from.height << " to " << to.width << "x" << to.height);
        const RgbaImage src = noise(from.width, from.height, seed++);
        const RgbaImage got = resampled(src, to.width, to.height);
        const RgbaImage want = referenceResample(src, to.width, to.height);
        int worst = 0;
        for (size_t i = 0; i < got.pixels.size(); ++i) {
            worst = std::max(worst, std::abs(int(got.pixels[i]) - int(want.pixels[i])));
        }
        EXPECT_LE(worst, 1);
    }
}

// The parts may run in any order and at once: the output rows they write never
// overlap, the source rows they read do, at each band's ends.
TEST_P(ResampleTest, GivesTheSameResultWhateverRunsTheParts)
{
    const RgbaImage src = noise(60, 3000, 7);
    const RgbaImage expected = resampled(src, 25, 1100);
    std::atomic<int> parts = 0;
    const ParallelRunner backwards = [&parts](int count, const std::function<void(int)>& task) {
        parts = count;
        for (int i = count - 1; i >= 0; --i) {
            task(i);
        }
    };
    EXPECT_EQ(resampled(src, 25, 1100, backwards).pixels, expected.pixels);
    // A split into a single part would make this test compare nothing.
    EXPECT_GT(parts.load(), 1);
    EXPECT_EQ(resampled(src, 25, 1100, runOnNewThreads).pixels, expected.pixels);
}

INSTANTIATE_TEST_SUITE_P(Resample, ResampleTest,
                         testing::Values(resample::Loops::Fastest, resample::Loops::Portable),
                         [](const testing::TestParamInfo<resample::Loops>& info) {
                             return info.param == resample::Loops::Fastest ? "Fastest" : "Portable";
                         });

} // namespace
