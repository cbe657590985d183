// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/look/Trellis.h"

#include <bit>
#include <cmath>
#include <limits>

namespace kalvio::engine::look
{

const std::array<uint8_t, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

SymbolBits symbolBitsOf(const JHUFF_TBL& table)
{
    SymbolBits out{};
    size_t next = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int i = 0; i < table.bits[length] && next < 256; ++i, ++next) {
            out[table.huffval[next]] = uint8_t(length);
        }
    }
    return out;
}

namespace
{

// A symbol the table cannot code costs more than any it can.
constexpr float kUncodable = 32;

float symbolCost(const SymbolBits& bits, int symbol)
{
    const uint8_t b = bits[size_t(symbol)];
    return b == 0 ? kUncodable : float(b);
}

} // namespace

void trellisQuantize(const float* coefficients, const std::array<float, 64>& reciprocals,
                     float zeroBelow, float lambda, const SymbolBits& bits, JCOEF* levels)
{
    // The coefficients that could be coded at all, in zigzag order: the
    // states of the search, after the block's start.
    struct State {
        int position = 0; // zigzag
        float magnitude = 0;
        bool negative = false;
        float cost = 0;    // least cost of a path that ends here
        int previous = -1; // the state before on that path; -1 the start
        int level = 0;     // the level chosen here on that path
        float skipped = 0; // distortion of dropping this one: its magnitude squared
    };
    std::array<State, 64> states;
    int count = 0;
    for (int z = 1; z < 64; ++z) {
        const float v = coefficients[kZigzag[size_t(z)]] * reciprocals[kZigzag[size_t(z)]];
        const float a = std::fabs(v);
        levels[kZigzag[size_t(z)]] = 0;
        if (a < zeroBelow) {
            continue; // dropped in every path alike: its distortion does not decide
        }
        State& s = states[size_t(count++)];
        s.position = z;
        s.magnitude = a;
        s.negative = v < 0;
        s.skipped = a * a;
    }
    const float zrl = symbolCost(bits, 0xF0);
    const float eob = symbolCost(bits, 0x00);
    // The bits of coding `level` after `run` zeros.
    const auto rate = [&](int run, int level) {
        const int size = std::bit_width(unsigned(level));
        return float(run / 16) * zrl + symbolCost(bits, ((run % 16) << 4) | size) + float(size);
    };
    for (int i = 0; i < count; ++i) {
        State& s = states[size_t(i)];
        s.cost = std::numeric_limits<float>::infinity();
        const int nearest = int(s.magnitude + 0.5f);
        for (int level = nearest; level >= std::max(1, nearest - 1); --level) {
            const float error = s.magnitude - float(level);
            const float own = error * error;
            // From the start, every state before dropped; then from each
            // earlier state, those between dropped.
            float between = 0;
            for (int j = i - 1; j >= -1; --j) {
                const int from = j < 0 ? 0 : states[size_t(j)].position;
                const float before = j < 0 ? 0 : states[size_t(j)].cost;
                const float total =
                    before + between + own + lambda * rate(s.position - from - 1, level);
                if (total < s.cost) {
                    s.cost = total;
                    s.previous = j;
                    s.level = level;
                }
                if (j >= 0) {
                    between += states[size_t(j)].skipped;
                }
            }
        }
    }
    // The end: after the last state kept, the rest dropped and an end of
    // block coded unless the last position was reached.
    float best = 0;
    for (int j = 0; j < count; ++j) {
        best += states[size_t(j)].skipped;
    }
    best += lambda * eob;
    int last = -1;
    float after = 0;
    for (int i = count - 1; i >= 0; --i) {
        const State& s = states[size_t(i)];
        const float total = s.cost + after + (s.position < 63 ? lambda * eob : 0);
        if (total < best) {
            best = total;
            last = i;
        }
        after += s.skipped;
    }
    for (int i = last; i >= 0; i = states[size_t(i)].previous) {
        const State& s = states[size_t(i)];
        levels[kZigzag[size_t(s.position)]] = JCOEF(s.negative ? -s.level : s.level);
    }
}

} // namespace kalvio::engine::look
