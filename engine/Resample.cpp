// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <numbers>
#include <stdexcept>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace kalvio::engine
{

namespace
{

// One RGBA pixel in linear light. GCC and Clang keep it in one SSE/NEON
// register, so a filter tap on a pixel is one vector multiply and add.
using Pixel = float __attribute__((vector_size(16)));

constexpr double kLobes = 3.0;

double lanczos(double x)
{
    x = std::fabs(x);
    if (x >= kLobes) {
        return 0.0;
    }
    if (x < 1e-9) {
        return 1.0;
    }
    const double px = std::numbers::pi * x;
    return kLobes * std::sin(px) * std::sin(px / kLobes) / (px * px);
}

double srgbToLinear(double e)
{
    return e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4);
}

// Linear values are encoded back by counting the thresholds at or below them:
// threshold[b] is the linear value of the sRGB midpoint between bytes b and
// b + 1, so the result is the exactly rounded byte. A bucket table indexed by
// the top bits of the value gives the count up to the bucket's start; the
// buckets are finer than the closest two thresholds (near black, 1 / (255 x
// 12.92) apart), so at most one more threshold can lie inside a bucket.
constexpr int kBuckets = 4096;
static_assert(1.0 / kBuckets < 1.0 / (255 * 12.92));

struct SrgbTables {
    float toLinear[256];
    float alphaToLinear[256];
    float threshold[256];
    uint8_t bucket[kBuckets + 1];

    SrgbTables()
    {
        for (int b = 0; b < 256; ++b) {
            toLinear[b] = static_cast<float>(srgbToLinear(b / 255.0));
            alphaToLinear[b] = static_cast<float>(b / 255.0);
            threshold[b] = b < 255 ? static_cast<float>(srgbToLinear((b + 0.5) / 255.0))
                                   : std::numeric_limits<float>::infinity();
        }
        int b = 0;
        for (int i = 0; i <= kBuckets; ++i) {
            const float start = static_cast<float>(i) / kBuckets;
            while (threshold[b] <= start) {
                ++b;
            }
            bucket[i] = static_cast<uint8_t>(b);
        }
    }

    // `v` in [0, 1], `index` = int(v * kBuckets)
    uint8_t encode(float v, int32_t index) const
    {
        const uint8_t b = bucket[index];
        return static_cast<uint8_t>(b + (v >= threshold[b] ? 1 : 0));
    }
};

const SrgbTables kSrgb;

// The filter of one axis, computed once: output sample i is the weighted sum
// of source samples first[i] .. first[i] + count[i] - 1, with the weights at
// weights[i * taps]. Pixel centres sit at half-integers on both grids.
struct AxisFilter {
    int taps = 0;
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> weights;
};

AxisFilter axisFilter(int srcSize, int dstSize)
{
    const double scale = static_cast<double>(srcSize) / dstSize;
    // Shrinking widens the kernel to the output's sample spacing, so it cuts
    // off at the output's Nyquist limit; enlarging keeps the source's.
    const double stretch = std::max(scale, 1.0);
    const double support = kLobes * stretch;
    AxisFilter f;
    // An even count lets the taps go in pairs, the last one padded with 0.
    const int reach = static_cast<int>(std::min<double>(srcSize, std::ceil(2 * support) + 1));
    f.taps = reach + reach % 2;
    f.first.resize(static_cast<size_t>(dstSize));
    f.count.resize(static_cast<size_t>(dstSize));
    f.weights.assign(static_cast<size_t>(dstSize) * static_cast<size_t>(f.taps), 0.0f);
    std::vector<double> w(static_cast<size_t>(f.taps));
    for (int i = 0; i < dstSize; ++i) {
        const double centre = (i + 0.5) * scale;
        // Samples past the edges are left out and the rest renormalised: no
        // dark border from zeros, no smear from repeating the edge pixel.
        int lo = std::max(0, static_cast<int>(std::floor(centre - support + 0.5)));
        int hi = std::min(srcSize, static_cast<int>(std::floor(centre + support + 0.5)));
        hi = std::min(hi, lo + reach);
        double total = 0;
        for (int j = lo; j < hi; ++j) {
            const double v = lanczos((j + 0.5 - centre) / stretch);
            w[static_cast<size_t>(j - lo)] = v;
            total += v;
        }
        // Zero weights at the ends (the kernel's own zeros) cost a tap each.
        while (hi - lo > 1 && w[static_cast<size_t>(hi - 1 - lo)] == 0.0) {
            --hi;
        }
        int skip = 0;
        while (hi - lo - skip > 1 && w[static_cast<size_t>(skip)] == 0.0) {
            ++skip;
        }
        float* out = &f.weights[static_cast<size_t>(i) * static_cast<size_t>(f.taps)];
        if (!(total > 1e-6)) {
            // Cannot happen with this kernel (the nearest sample weighs most),
            // but a division by ~0 must not: take the nearest sample.
            skip = 0;
            lo = std::clamp(static_cast<int>(centre), 0, srcSize - 1);
            hi = lo + 1;
            w[0] = total = 1.0;
        }
        for (int k = skip; k < hi - lo; ++k) {
            out[k - skip] = static_cast<float>(w[static_cast<size_t>(k)] / total);
        }
        f.first[static_cast<size_t>(i)] = lo + skip;
        f.count[static_cast<size_t>(i)] = hi - lo - skip;
    }
    return f;
}

// Window rows are padded to a whole number of the vertical pass's chunks of
// output pixels, summed in registers.
constexpr int kRowChunk = 16;

struct Band {
    int firstRow = 0; // output rows
    int endRow = 0;
    std::vector<Pixel> linearRow;         // one source row, then zeros
    std::vector<Pixel> window;            // horizontally filtered rows, a ring
    std::vector<const Pixel*> windowRows; // the rows of the current output row
};

// The scale and offset that turn a clamped pixel into its bucket indices and
// its alpha byte.
constexpr float kIndexScale[4] = {kBuckets, kBuckets, kBuckets, 255.0f};
constexpr float kIndexOffset[4] = {0.0f, 0.0f, 0.0f, 0.5f};

// `v`: a pixel clamped to [0, 1]; `index`: v x kIndexScale + kIndexOffset,
// truncated.
inline void encodePixel(const float* v, const int32_t* index, uint8_t* out)
{
    const auto alpha = static_cast<uint8_t>(index[3]);
    // Ringing can lift colour above its alpha, which premultiplied data
    // cannot hold.
    out[0] = std::min(kSrgb.encode(v[0], index[0]), alpha);
    out[1] = std::min(kSrgb.encode(v[1], index[1]), alpha);
    out[2] = std::min(kSrgb.encode(v[2], index[2]), alpha);
    out[3] = alpha;
}

inline void storePixel(Pixel v, uint8_t* out)
{
    float clamped[4];
    int32_t index[4];
    for (int c = 0; c < 4; ++c) {
        // min/max rather than std::clamp, which compilers turn into branches
        // on values that ringing throws either way.
        clamped[c] = std::min(std::max(v[c], 0.0f), 1.0f);
        index[c] = static_cast<int32_t>(clamped[c] * kIndexScale[c] + kIndexOffset[c]);
    }
    encodePixel(clamped, index, out);
}

// The two filter loops, in a portable form and, on x86, for AVX2 with FMA.
struct Kernels {
    // out[x] for x < width: the horizontal filter over `in`. Every output
    // pixel takes f.taps of them, the weights past its count being 0, so
    // that no branch depends on the count; `in` has f.taps zero pixels past
    // its end for that.
    void (*filterRow)(const Pixel* in, const AxisFilter& f, int width, Pixel* out);
    // One output row: the sum of rows[k] x weights[k] for k < n, over
    // `stride` pixels, encoded into width pixels at `out`.
    void (*sumRows)(const Pixel* const* rows, const float* weights, int n, size_t stride, int width,
                    uint8_t* out);
};

// One source row into linear light. Gathers are slower than these scalar
// loads on the machines tried, so there is no AVX2 form.
void linearise(const uint8_t* in, int width, Pixel* out)
{
    const float* lin = kSrgb.toLinear;
    const float* alpha = kSrgb.alphaToLinear;
    // Four scalar stores: assembling a vector from the four loads costs more.
    float* o = reinterpret_cast<float*>(out);
    for (int x = 0; x < width; ++x, in += 4, o += 4) {
        o[0] = lin[in[0]];
        o[1] = lin[in[1]];
        o[2] = lin[in[2]];
        o[3] = alpha[in[3]];
    }
}

void filterRowPortable(const Pixel* in, const AxisFilter& f, int width, Pixel* out)
{
    const float* weights = f.weights.data();
    const int taps = f.taps;
    for (int x = 0; x < width; ++x, weights += taps) {
        const Pixel* p = in + f.first[static_cast<size_t>(x)];
        // Two sums halve the chain of dependent additions.
        Pixel a = {0, 0, 0, 0};
        Pixel b = {0, 0, 0, 0};
        for (int k = 0; k < taps; k += 2) {
            a += weights[k] * p[k];
            b += weights[k + 1] * p[k + 1];
        }
        out[x] = a + b;
    }
}

void sumRowsPortable(const Pixel* const* rows, const float* weights, int n, size_t stride,
                     int width, uint8_t* out)
{
    // Eight pixels of sums fill half the SSE registers, leaving room for the
    // operands.
    constexpr int kChunk = 8;
    static_assert(kRowChunk % kChunk == 0);
    for (size_t x0 = 0; x0 < stride; x0 += kChunk) {
        Pixel sum[kChunk] = {};
        for (int k = 0; k < n; ++k) {
            const Pixel* row = rows[k] + x0;
            const float w = weights[k];
            for (int j = 0; j < kChunk; ++j) {
                sum[j] += w * row[j];
            }
        }
        const size_t end = std::min<size_t>(kChunk, static_cast<size_t>(width) - x0);
        for (size_t j = 0; j < end; ++j) {
            storePixel(sum[j], out + (x0 + j) * 4);
        }
        if (end < kChunk) {
            break;
        }
    }
}

#if defined(__x86_64__) || defined(__i386__)
#define KALVIO_AVX2 __attribute__((target("avx2,fma")))

// Taps go in pairs: two neighbouring pixels fill a 256-bit register, and their
// two weights are spread over its halves.
KALVIO_AVX2 void filterRowAvx2(const Pixel* in, const AxisFilter& f, int width, Pixel* out)
{
    const float* weights = f.weights.data();
    const int taps = f.taps;
    const __m256i spread = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    for (int x = 0; x < width; ++x, weights += taps) {
        const float* p = reinterpret_cast<const float*>(in + f.first[static_cast<size_t>(x)]);
        __m256 a = _mm256_setzero_ps();
        __m256 b = _mm256_setzero_ps();
        int k = 0;
        for (; k + 4 <= taps; k += 4) {
            const __m128 w4 = _mm_loadu_ps(weights + k);
            const __m256 w01 = _mm256_permutevar8x32_ps(_mm256_castps128_ps256(w4), spread);
            const __m256 w23 =
                _mm256_permutevar8x32_ps(_mm256_castps128_ps256(_mm_movehl_ps(w4, w4)), spread);
            a = _mm256_fmadd_ps(w01, _mm256_loadu_ps(p + 4 * k), a);
            b = _mm256_fmadd_ps(w23, _mm256_loadu_ps(p + 4 * k + 8), b);
        }
        if (k < taps) {
            const __m128 w2 =
                _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(weights + k)));
            const __m256 w01 = _mm256_permutevar8x32_ps(_mm256_castps128_ps256(w2), spread);
            a = _mm256_fmadd_ps(w01, _mm256_loadu_ps(p + 4 * k), a);
        }
        a = _mm256_add_ps(a, b);
        _mm_storeu_ps(reinterpret_cast<float*>(out + x),
                      _mm_add_ps(_mm256_castps256_ps128(a), _mm256_extractf128_ps(a, 1)));
    }
}

KALVIO_AVX2 void sumRowsAvx2(const Pixel* const* rows, const float* weights, int n, size_t stride,
                             int width, uint8_t* out)
{
    constexpr int kVectors = kRowChunk / 2; // two pixels a register
    for (size_t x0 = 0; x0 < stride; x0 += kRowChunk) {
        __m256 sum[kVectors];
        for (__m256& s : sum) {
            s = _mm256_setzero_ps();
        }
        for (int k = 0; k < n; ++k) {
            const float* row = reinterpret_cast<const float*>(rows[k] + x0);
            const __m256 w = _mm256_broadcast_ss(weights + k);
            for (int j = 0; j < kVectors; ++j) {
                sum[j] = _mm256_fmadd_ps(w, _mm256_loadu_ps(row + 8 * j), sum[j]);
            }
        }
        alignas(32) float clamped[kRowChunk * 4];
        alignas(32) int32_t index[kRowChunk * 4];
        const __m256 zero = _mm256_setzero_ps();
        const __m256 one = _mm256_set1_ps(1.0f);
        const __m256 scale =
            _mm256_setr_ps(kIndexScale[0], kIndexScale[1], kIndexScale[2], kIndexScale[3],
                           kIndexScale[0], kIndexScale[1], kIndexScale[2], kIndexScale[3]);
        const __m256 offset =
            _mm256_setr_ps(kIndexOffset[0], kIndexOffset[1], kIndexOffset[2], kIndexOffset[3],
                           kIndexOffset[0], kIndexOffset[1], kIndexOffset[2], kIndexOffset[3]);
        for (int j = 0; j < kVectors; ++j) {
            const __m256 v = _mm256_min_ps(_mm256_max_ps(sum[j], zero), one);
            _mm256_store_ps(clamped + 8 * j, v);
            _mm256_store_si256(reinterpret_cast<__m256i*>(index + 8 * j),
                               _mm256_cvttps_epi32(_mm256_fmadd_ps(v, scale, offset)));
        }
        const size_t end = std::min<size_t>(kRowChunk, static_cast<size_t>(width) - x0);
        for (size_t j = 0; j < end; ++j) {
            encodePixel(clamped + 4 * j, index + 4 * j, out + (x0 + j) * 4);
        }
        if (end < kRowChunk) {
            break;
        }
    }
}
#endif

Kernels chooseKernels()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
        return {filterRowAvx2, sumRowsAvx2};
    }
#endif
    return {filterRowPortable, sumRowsPortable};
}

const Kernels kFastest = chooseKernels();
const Kernels kPortable = {filterRowPortable, sumRowsPortable};

struct Job {
    const uint8_t* src;
    int srcWidth;
    uint8_t* dst;
    int dstWidth;
    size_t windowStride; // pixels a window row, a whole number of chunks
    int windowRows;
    const AxisFilter* horizontal;
    const AxisFilter* vertical;
    Kernels kernels;
};

void runBand(const Job& job, Band& band)
{
    const AxisFilter& v = *job.vertical;
    const size_t srcRowBytes = static_cast<size_t>(job.srcWidth) * 4;
    const size_t dstRowBytes = static_cast<size_t>(job.dstWidth) * 4;
    const size_t stride = job.windowStride;
    // Source rows already filtered into the window: those below `nextRow`.
    // The rows an output row uses start no earlier, and end no earlier, than
    // the previous output row's, so each is filtered once per band.
    int nextRow = v.first[static_cast<size_t>(band.firstRow)];
    for (int y = band.firstRow; y < band.endRow; ++y) {
        const int first = v.first[static_cast<size_t>(y)];
        const int n = v.count[static_cast<size_t>(y)];
        nextRow = std::max(nextRow, first);
        for (; nextRow < first + n; ++nextRow) {
            linearise(job.src + static_cast<size_t>(nextRow) * srcRowBytes, job.srcWidth,
                      band.linearRow.data());
            Pixel* slot = &band.window[static_cast<size_t>(nextRow % job.windowRows) * stride];
            job.kernels.filterRow(band.linearRow.data(), *job.horizontal, job.dstWidth, slot);
        }
        for (int k = 0; k < n; ++k) {
            band.windowRows[static_cast<size_t>(k)] =
                &band.window[static_cast<size_t>((first + k) % job.windowRows) * stride];
        }
        job.kernels.sumRows(band.windowRows.data(),
                            &v.weights[static_cast<size_t>(y) * static_cast<size_t>(v.taps)], n,
                            stride, job.dstWidth, job.dst + static_cast<size_t>(y) * dstRowBytes);
    }
}

} // namespace

bool resampleRgba8(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth,
                   int dstHeight, const ParallelRunner& runner)
{
    return resample::resampleRgba8With(resample::Loops::Fastest, src, srcWidth, srcHeight, dst,
                                       dstWidth, dstHeight, runner);
}

bool resample::resampleRgba8With(Loops loops, const uint8_t* src, int srcWidth, int srcHeight,
                                 uint8_t* dst, int dstWidth, int dstHeight,
                                 const ParallelRunner& runner)
{
    if (src == nullptr || dst == nullptr || srcWidth < 1 || srcHeight < 1 || dstWidth < 1 ||
        dstHeight < 1) {
        return false;
    }
    // Byte offsets are size_t; an image whose size does not fit one cannot
    // be addressed (ints make this reachable only on 32-bit systems).
    constexpr uint64_t kMaxPixels = std::numeric_limits<size_t>::max() / 16;
    if (static_cast<uint64_t>(srcWidth) * static_cast<uint64_t>(srcHeight) > kMaxPixels ||
        static_cast<uint64_t>(dstWidth) * static_cast<uint64_t>(dstHeight) > kMaxPixels) {
        return false;
    }
    // Bands of at least 128 output rows, so that the source rows two bands
    // both filter (about twice the kernel's reach) are a few percent of the
    // work; up to 8 of them, which 2, 4 or 8 threads share evenly.
    constexpr int kRowsPerBand = 128;
    constexpr int kMaxBands = 8;
    const int bandCount = std::clamp((dstHeight + kRowsPerBand - 1) / kRowsPerBand, 1, kMaxBands);
    AxisFilter horizontal;
    AxisFilter vertical;
    std::vector<Band> bands;
    Job job{};
    try {
        horizontal = axisFilter(srcWidth, dstWidth);
        vertical = axisFilter(srcHeight, dstHeight);
        job = Job{src,
                  srcWidth,
                  dst,
                  dstWidth,
                  (static_cast<size_t>(dstWidth) + kRowChunk - 1) / kRowChunk * kRowChunk,
                  vertical.taps,
                  &horizontal,
                  &vertical,
                  loops == Loops::Portable ? kPortable : kFastest};
        // Everything is allocated here, so a part never fails half-way.
        bands.resize(static_cast<size_t>(bandCount));
        for (int i = 0; i < bandCount; ++i) {
            Band& band = bands[static_cast<size_t>(i)];
            band.firstRow = static_cast<int>(static_cast<int64_t>(dstHeight) * i / bandCount);
            band.endRow = static_cast<int>(static_cast<int64_t>(dstHeight) * (i + 1) / bandCount);
            band.linearRow.assign(static_cast<size_t>(srcWidth) +
                                      static_cast<size_t>(horizontal.taps),
                                  Pixel{0, 0, 0, 0});
            // Zeroed: the padding past dstWidth is summed (and dropped) too.
            band.window.assign(job.windowStride * static_cast<size_t>(job.windowRows),
                               Pixel{0, 0, 0, 0});
            band.windowRows.resize(static_cast<size_t>(vertical.taps));
        }
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    const auto task = [&job, &bands](int part) {
        runBand(job, bands[static_cast<size_t>(part)]);
    };
    if (runner) {
        runner(bandCount, task);
    } else {
        runOnCallingThread(bandCount, task);
    }
    return true;
}

} // namespace kalvio::engine
