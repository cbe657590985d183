// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/DctKernels.h"

#include <array>
#include <cmath>
#include <immintrin.h>
#include <numbers>

namespace kalvio::engine::filter
{
namespace
{

struct Basis {
    alignas(32) float c[64];  // c[k*8 + n] = s(k) cos(pi (2n + 1) k / 16)
    alignas(32) float ct[64]; // transpose
    Basis()
    {
        for (int k = 0; k < 8; ++k) {
            const double scale = k == 0 ? std::sqrt(1.0 / 8.0) : std::sqrt(2.0 / 8.0);
            for (int n = 0; n < 8; ++n) {
                const double v = scale * std::cos(std::numbers::pi * (2 * n + 1) * k / 16.0);
                c[k * 8 + n] = static_cast<float>(v);
                ct[n * 8 + k] = static_cast<float>(v);
            }
        }
    }
};

const Basis kBasis;

inline uint8_t roundToByte(float v)
{
    // Nearest, ties to even (the default rounding mode), then saturate: the
    // behaviour of OpenCV's convertTo to CV_8U.
    const long r = std::lrint(v);
    return static_cast<uint8_t>(r < 0 ? 0 : (r > 255 ? 255 : r));
}

// out = a * b for row-major 8x8 matrices; the inner loop vectorises on any ISA.
inline void multiply8(const float* a, const float* b, float* out)
{
    for (int i = 0; i < 8; ++i) {
        float acc[8] = {};
        for (int k = 0; k < 8; ++k) {
            const float s = a[i * 8 + k];
            for (int j = 0; j < 8; ++j) {
                acc[j] += s * b[k * 8 + j];
            }
        }
        for (int j = 0; j < 8; ++j) {
            out[i * 8 + j] = acc[j];
        }
    }
}

void portableKernel(uint8_t* pixel, ptrdiff_t pixelStep, ptrdiff_t rowStep, int channel,
                    ChooseAndDivide divide)
{
    alignas(32) float x[64];
    alignas(32) float t[64];
    alignas(32) float b[64];
    for (int j = 0; j < 8; ++j) {
        for (int k = 0; k < 8; ++k) {
            x[j * 8 + k] = pixel[j * rowStep + k * pixelStep];
        }
    }
    // B = C X C^T, computed as C (X C^T).
    multiply8(x, kBasis.ct, t);
    multiply8(kBasis.c, t, b);
    divide(b, channel);
    // X = C^T B C, computed as C^T (B C).
    multiply8(b, kBasis.c, t);
    multiply8(kBasis.ct, t, x);
    for (int j = 0; j < 8; ++j) {
        for (int k = 0; k < 8; ++k) {
            pixel[j * rowStep + k * pixelStep] = roundToByte(x[j * 8 + k]);
        }
    }
}

#if defined(__x86_64__) || defined(__i386__)
#define KV_AVX2 __attribute__((target("avx2,fma")))

// rows[i] = sum_k scalars[i*8 + k] * basisRows[k]
KV_AVX2 inline void scalarTimesRows(const float* scalars, const float* basisRows, __m256* rows)
{
    __m256 basis[8];
    for (int k = 0; k < 8; ++k) {
        basis[k] = _mm256_load_ps(basisRows + k * 8);
    }
    for (int i = 0; i < 8; ++i) {
        __m256 acc = _mm256_mul_ps(_mm256_broadcast_ss(scalars + i * 8), basis[0]);
        for (int k = 1; k < 8; ++k) {
            acc = _mm256_fmadd_ps(_mm256_broadcast_ss(scalars + i * 8 + k), basis[k], acc);
        }
        rows[i] = acc;
    }
}

// out[i] = sum_k m[i*8 + k] * rows[k], with m a constant basis matrix.
KV_AVX2 inline void basisTimesRows(const float* m, const __m256* rows, __m256* out)
{
    for (int i = 0; i < 8; ++i) {
        __m256 acc = _mm256_mul_ps(_mm256_broadcast_ss(m + i * 8), rows[0]);
        for (int k = 1; k < 8; ++k) {
            acc = _mm256_fmadd_ps(_mm256_broadcast_ss(m + i * 8 + k), rows[k], acc);
        }
        out[i] = acc;
    }
}

KV_AVX2 void avx2Kernel(uint8_t* pixel, ptrdiff_t pixelStep, ptrdiff_t rowStep, int channel,
                        ChooseAndDivide divide)
{
    alignas(32) float x[64];
    alignas(32) float b[64];
    if (pixelStep == 1) {
        for (int j = 0; j < 8; ++j) {
            const __m128i bytes =
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixel + j * rowStep));
            _mm256_store_ps(x + j * 8, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes)));
        }
    } else {
        for (int j = 0; j < 8; ++j) {
            const uint8_t* row = pixel + j * rowStep;
            for (int k = 0; k < 8; ++k) {
                x[j * 8 + k] = row[k * pixelStep];
            }
        }
    }
    __m256 u[8];
    __m256 v[8];
    scalarTimesRows(x, kBasis.ct, u); // U = X C^T
    basisTimesRows(kBasis.c, u, v);   // B = C U
    for (int i = 0; i < 8; ++i) {
        _mm256_store_ps(b + i * 8, v[i]);
    }
    divide(b, channel);
    scalarTimesRows(b, kBasis.c, u); // V = B C
    basisTimesRows(kBasis.ct, u, v); // X = C^T V
    for (int j = 0; j < 8; ++j) {
        // cvtps rounds to nearest even; the two packs saturate to 0..255.
        const __m256i ints = _mm256_cvtps_epi32(v[j]);
        const __m128i words =
            _mm_packs_epi32(_mm256_castsi256_si128(ints), _mm256_extracti128_si256(ints, 1));
        const __m128i bytes = _mm_packus_epi16(words, words);
        uint8_t* row = pixel + j * rowStep;
        if (pixelStep == 1) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(row), bytes);
        } else {
            alignas(16) uint8_t out[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(out), bytes);
            for (int k = 0; k < 8; ++k) {
                row[k * pixelStep] = out[k];
            }
        }
    }
}
#endif

} // namespace

BlockKernel fastBlockKernel()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
        return avx2Kernel;
    }
#endif
    return portableKernel;
}

const float* dctBasis()
{
    return kBasis.c;
}

} // namespace kalvio::engine::filter
