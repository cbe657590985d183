// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/look/Trellis.h"

#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace kalvio::engine::look
{
namespace
{

// libjpeg's standard luma AC table, as the encoder weighs with it.
SymbolBits standardLumaBits()
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    const SymbolBits bits = symbolBitsOf(*info.ac_huff_tbl_ptrs[0]);
    jpeg_destroy_compress(&info);
    return bits;
}

// What a baseline coder spends on the AC levels of a block, counted here
// independently of the quantizer: runs of zeros (16 at a time), each value's
// symbol and bits, and an end of block unless the last position is coded.
double bitsOf(const JCOEF* levels, const SymbolBits& bits)
{
    double total = 0;
    int run = 0;
    int last = 0;
    for (int z = 1; z < 64; ++z) {
        const int v = std::abs(levels[kZigzag[size_t(z)]]);
        if (v == 0) {
            ++run;
            continue;
        }
        while (run >= 16) {
            total += bits[0xF0];
            run -= 16;
        }
        const int size = std::bit_width(unsigned(v));
        total += bits[size_t((run << 4) | size)] + size;
        run = 0;
        last = z;
    }
    return total + (last < 63 ? bits[0x00] : 0);
}

double costOf(const float* steps, const JCOEF* levels, float lambda, const SymbolBits& bits)
{
    double distortion = 0;
    for (int i = 1; i < 64; ++i) {
        const double error = double(steps[i]) - levels[i];
        distortion += error * error;
    }
    return distortion + lambda * bitsOf(levels, bits);
}

// The coefficients in steps of a table of ones, so that a coefficient is its
// own value in steps.
std::array<float, 64> ones()
{
    std::array<float, 64> r{};
    r.fill(1.0f);
    return r;
}

TEST(Trellis, WithoutATradeItRoundsAndDropsOnlyBelowTheThreshold)
{
    const SymbolBits bits = standardLumaBits();
    float block[64] = {};
    block[1] = 0.55f;  // above the threshold: rounds to 1
    block[8] = -0.45f; // below it
    block[9] = 2.49f;  // rounds to 2
    block[63] = -7.6f; // the last position: no end of block after it
    JCOEF levels[64];
    std::fill(std::begin(levels), std::end(levels), JCOEF(99));
    levels[0] = 5;
    trellisQuantize(block, ones(), 0.5f, 0.0f, bits, levels);
    EXPECT_EQ(levels[0], 5) << "the average is left alone";
    EXPECT_EQ(levels[1], 1);
    EXPECT_EQ(levels[8], 0);
    EXPECT_EQ(levels[9], 2);
    EXPECT_EQ(levels[63], -8);
    for (int i : {2, 3, 10, 40, 62}) {
        EXPECT_EQ(levels[i], 0) << i;
    }
}

// A faint coefficient alone far down the block costs more bits than its error
// is worth and is dropped; a strong one is kept; a large trade drops all.
TEST(Trellis, FaintLateDetailIsDroppedForItsBits)
{
    const SymbolBits bits = standardLumaBits();
    float block[64] = {};
    block[1] = 3.4f;
    block[kZigzag[50]] = 0.8f;
    JCOEF levels[64] = {};
    trellisQuantize(block, ones(), 0.5f, 0.1f, bits, levels);
    EXPECT_EQ(levels[1], 3);
    EXPECT_EQ(levels[kZigzag[50]], 0);
    trellisQuantize(block, ones(), 0.5f, 0.01f, bits, levels);
    EXPECT_EQ(levels[kZigzag[50]], 1) << "a small trade keeps it";
    trellisQuantize(block, ones(), 0.5f, 100.0f, bits, levels);
    for (int i = 1; i < 64; ++i) {
        EXPECT_EQ(levels[i], 0) << i;
    }
}

// On random blocks of every kind (sparse to dense, small to large values, long
// runs of zeros) the choice costs no more than plain rounding nor than
// dropping everything, by the coder's own count, and every level is the
// nearest, one nearer zero, or zero, with its sign.
TEST(Trellis, NeverCostsMoreThanRoundingOrDroppingAll)
{
    const SymbolBits bits = standardLumaBits();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int trial = 0; trial < 400; ++trial) {
        const float density = unit(random);
        const float scale = 0.5f + 20.0f * unit(random) * unit(random);
        float block[64] = {};
        for (int i = 1; i < 64; ++i) {
            if (unit(random) < density) {
                block[i] = (unit(random) - 0.5f) * 2.0f * scale;
            }
        }
        for (const float lambda : {0.02f, 0.08f, 0.3f, 1.5f}) {
            SCOPED_TRACE(testing::Message() << "trial " << trial << ", trade " << lambda);
            JCOEF chosen[64] = {};
            trellisQuantize(block, ones(), 0.5f, lambda, bits, chosen);
            JCOEF rounded[64] = {};
            JCOEF none[64] = {};
            for (int i = 1; i < 64; ++i) {
                const float a = std::fabs(block[i]);
                const int nearest = a < 0.5f ? 0 : int(a + 0.5f);
                rounded[i] = JCOEF(block[i] < 0 ? -nearest : nearest);
                const int got = std::abs(chosen[i]);
                EXPECT_TRUE(got == nearest || got == nearest - 1 || got == 0) << i;
                if (got != 0) {
                    EXPECT_EQ(chosen[i] < 0, block[i] < 0) << i;
                }
            }
            const double cost = costOf(block, chosen, lambda, bits);
            EXPECT_LE(cost, costOf(block, rounded, lambda, bits) + 1e-3);
            EXPECT_LE(cost, costOf(block, none, lambda, bits) + 1e-3);
        }
    }
}

// On sparse blocks of up to eight coefficients anywhere (runs of 16 and more
// zeros, the last position coded, none at all), the choice is the cheapest of
// every combination of nearest level, one nearer zero and zero, tried one by
// one.
TEST(Trellis, FindsTheCheapestChoiceThatTryingEveryOneFinds)
{
    const SymbolBits bits = standardLumaBits();
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int trial = 0; trial < 300; ++trial) {
        float block[64] = {};
        std::vector<int> survivors; // natural indices
        const int count = trial % 9;
        for (int k = 0; k < count; ++k) {
            const int z = trial % 3 == 0 && k == 0 ? 63 : 1 + int(unit(random) * 62.999f);
            const int at = kZigzag[size_t(z)];
            if (block[at] == 0) {
                block[at] = (unit(random) < 0.5f ? -1.0f : 1.0f) * (0.5f + 4.0f * unit(random));
                survivors.push_back(at);
            }
        }
        for (const float lambda : {0.03f, 0.3f, 2.0f}) {
            SCOPED_TRACE(testing::Message() << "trial " << trial << ", trade " << lambda);
            JCOEF chosen[64] = {};
            trellisQuantize(block, ones(), 0.5f, lambda, bits, chosen);
            double best = 1e300;
            size_t combinations = 1;
            for (size_t i = 0; i < survivors.size(); ++i) {
                combinations *= 3;
            }
            for (size_t c = 0; c < combinations; ++c) {
                JCOEF tried[64] = {};
                size_t code = c;
                for (const int at : survivors) {
                    const int nearest = int(std::fabs(block[at]) + 0.5f);
                    const int level =
                        std::max(0, nearest - int(code % 3 == 2 ? nearest : code % 3));
                    code /= 3;
                    tried[at] = JCOEF(block[at] < 0 ? -level : level);
                }
                best = std::min(best, costOf(block, tried, lambda, bits));
            }
            EXPECT_NEAR(costOf(block, chosen, lambda, bits), best, 1e-3);
        }
    }
}

} // namespace
} // namespace kalvio::engine::look
