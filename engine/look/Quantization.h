// SPDX-License-Identifier: GPL-3.0-or-later
// The look encoder's quantization: its tables, the exact 8x8 transforms and
// the rounding of coefficients, with the detail texture hides dropped. The
// per-block functions are inline: the writer calls them for every block of
// every probe.
#pragma once

#include "engine/DctKernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <jpeglib.h>
#include <opencv2/core/hal/intrin.hpp>

namespace kalvio::engine::look
{

// The tables of Y, Cb and Cr at `strength` (larger is coarser).
std::array<std::array<uint16_t, 64>, 3> tablesFor(double strength);

std::array<float, 64> reciprocalsOf(const std::array<uint16_t, 64>& table);

// `matrix` * `block` * `matrix` transposed, all 8x8 and row-major.
inline void transform(const float* matrix, const float* block, float* out)
{
    float rows[64];
    for (int y = 0; y < 8; ++y) {
        for (int k = 0; k < 8; ++k) {
            float sum = 0;
            for (int x = 0; x < 8; ++x) {
                sum += matrix[k * 8 + x] * block[y * 8 + x];
            }
            rows[y * 8 + k] = sum;
        }
    }
    for (int k = 0; k < 8; ++k) {
        for (int x = 0; x < 8; ++x) {
            float sum = 0;
            for (int y = 0; y < 8; ++y) {
                sum += matrix[k * 8 + y] * rows[y * 8 + x];
            }
            out[k * 8 + x] = sum;
        }
    }
}

// The 8x8 orthonormal DCT-II of `block` (row-major, level-shifted samples),
// which is exactly the JPEG transform.
inline void forwardDct(const float* block, float* out)
{
    transform(filter::dctBasis(), block, out);
}

// The samples a decoder makes of quantized `levels` of a table.
inline void inverseDct(const JCOEF* levels, const std::array<uint16_t, 64>& table, float* out)
{
    static const std::array<float, 64> transposed = [] {
        const float* basis = filter::dctBasis();
        std::array<float, 64> t{};
        for (size_t k = 0; k < 8; ++k) {
            for (size_t x = 0; x < 8; ++x) {
                t[x * 8 + k] = basis[k * 8 + x];
            }
        }
        return t;
    }();
    float coefficients[64];
    for (size_t i = 0; i < 64; ++i) {
        coefficients[i] = float(levels[i]) * float(table[i]);
    }
    transform(transposed.data(), coefficients, out);
    for (size_t i = 0; i < 64; ++i) {
        out[i] = std::clamp(out[i], -128.0f, 127.0f);
    }
}

// Rounds `coefficients` to the nearest multiples of a table, given as the
// reciprocals of its entries, except that detail below `zeroBelow` steps is
// dropped (the average of the block is always rounded).
inline void quantize(const float* coefficients, const std::array<float, 64>& reciprocals,
                     float zeroBelow, JCOEF* out)
{
    // Half away from zero, as std::lround, without its library call.
    const auto round = [](float v) {
        return JCOEF(v >= 0 ? v + 0.5f : v - 0.5f);
    };
    size_t i = 0;
#if CV_SIMD128
    // Every coefficient of every probe: eight at once.
    {
        using cv::v_float32x4;
        const v_float32x4 zero = cv::v_setzero_f32(), half = cv::v_setall_f32(0.5f),
                          threshold = cv::v_setall_f32(zeroBelow);
        const auto rounded = [&](size_t at) {
            const v_float32x4 v =
                cv::v_load(coefficients + at) * cv::v_load(reciprocals.data() + at);
            const v_float32x4 away = cv::v_select(v >= zero, v + half, v - half);
            return cv::v_trunc(cv::v_select(cv::v_abs(v) < threshold, zero, away));
        };
        for (; i < 64; i += 8) {
            cv::v_store(out + i, cv::v_pack(rounded(i), rounded(i + 4)));
        }
    }
#else
    for (; i < 64; ++i) {
        const float v = coefficients[i] * reciprocals[i];
        out[i] = std::fabs(v) < zeroBelow ? JCOEF(0) : round(v);
    }
#endif
    out[0] = round(coefficients[0] * reciprocals[0]); // the average is always kept
}

// JPEG's tables are one per plane, but the eye misses small errors among
// texture that it sees on smooth ground. So the table is made fine enough for
// the smooth blocks, and in textured blocks more detail is dropped: values
// below up to 0.75 of a step instead of half a step become zero, the more the
// more textured the block (the standard deviation of its samples; half-way
// at kTextureHalf levels). Measured with the quality instrument on the shared
// camera photos: 1-2 % fewer bytes at equal look. The same drop in every
// block gains little; rounding every value down as well, or cutting the
// last ones of a textured block, loses.
inline constexpr float kTextureZeroing = 0.25f;
inline constexpr float kTextureHalf = 3.0f;

// What quantize() drops in the luma block at `x` of `plane`: its samples'
// standard deviation, which is that of its transform's detail.
inline float zeroingFor(const float* plane, int stride, int x)
{
    float sum = 0;
    float squares = 0;
    for (int j = 0; j < 8; ++j) {
        const float* row = plane + size_t(j) * size_t(stride) + size_t(x);
        for (int i = 0; i < 8; ++i) {
            sum += row[i];
            squares += row[i] * row[i];
        }
    }
    const float deviation = std::sqrt(std::max(squares / 64.0f - sum * sum / 4096.0f, 0.0f));
    return 0.5f + kTextureZeroing * deviation / (deviation + kTextureHalf);
}

} // namespace kalvio::engine::look
