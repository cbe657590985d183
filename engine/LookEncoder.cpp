// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/LookEncoder.h"

#include "engine/Butteraugli.h"
#include "engine/DctKernels.h"
#include "engine/LibjpegGlue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>
#include <thread>
#include <utility>

namespace kalvio::engine
{
namespace
{

// The example tables of the JPEG standard (Annex K), row-major, the ones
// libjpeg scales by quality (strength 1 of these is its quality 50).
constexpr std::array<uint16_t, 64> kLumaTable = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<uint16_t, 64> kChromaTable = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The standard's tables are made for the eye at the quality they were
// measured at; butteraugli at the looks searched for here wants them flatter
// (fine detail quantized relatively finer), the average of each block finer
// and the lowest frequencies around it coarser, against smooth-area banding.
// Fine blue-yellow colour differences count for less than red-green ones, so
// each colour plane has its own table; but the average blue-yellow of a block
// stays as fine as the red-green one, or smooth skies band. Each measured with
// the quality instrument on the shared camera photos: together about 8 % fewer
// bytes at equal look than the standard's tables.
constexpr double kTableFlattening = 0.75;
constexpr double kDcFactor = 0.7;
constexpr double kLowFrequencyFactor = 1.3;
constexpr double kBlueFactor = 1.6;
constexpr double kRedFactor = 0.9;

std::array<uint16_t, 64> scaledTable(const std::array<uint16_t, 64>& base, double strength,
                                     double acFactor = 1.0)
{
    std::array<uint16_t, 64> out{};
    for (size_t i = 0; i < 64; ++i) {
        const size_t frequency = i % 8 + i / 8; // horizontal plus vertical
        const double factor = frequency == 0   ? kDcFactor
                              : frequency <= 2 ? kLowFrequencyFactor * acFactor
                                               : acFactor;
        const double shaped = 16.0 * std::pow(base[i] / 16.0, kTableFlattening) * factor;
        out[i] = uint16_t(std::clamp(std::lround(shaped * strength), 1L, 255L));
    }
    return out;
}

// `matrix` * `block` * `matrix` transposed, all 8x8 and row-major.
void transform(const float* matrix, const float* block, float* out)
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
void forwardDct(const float* block, float* out)
{
    transform(filter::dctBasis(), block, out);
}

// The samples a decoder makes of quantized `levels` of a table.
void inverseDct(const JCOEF* levels, const std::array<uint16_t, 64>& table, float* out)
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
void quantize(const float* coefficients, const std::array<float, 64>& reciprocals, float zeroBelow,
              JCOEF* out)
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
constexpr float kTextureZeroing = 0.25f;
constexpr float kTextureHalf = 3.0f;

// What quantize() drops in the luma block at `x` of `plane`: its samples'
// standard deviation, which is that of its transform's detail.
float zeroingFor(const float* plane, int stride, int x)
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

std::array<float, 64> reciprocalsOf(const std::array<uint16_t, 64>& table)
{
    std::array<float, 64> out{};
    for (size_t i = 0; i < 64; ++i) {
        out[i] = 1.0f / float(table[i]);
    }
    return out;
}

struct Layout {
    int width = 0;
    int height = 0;
    bool fullColour = false;
    // Blocks per component, as libjpeg counts them, and rounded up to whole MCUs.
    std::array<JDIMENSION, 3> blocksWide{};
    std::array<JDIMENSION, 3> blocksHigh{};
    std::array<JDIMENSION, 3> arrayWide{};
    std::array<JDIMENSION, 3> arrayHigh{};
};

Layout layoutOf(int width, int height, bool fullColour)
{
    Layout l;
    l.width = width;
    l.height = height;
    l.fullColour = fullColour;
    const int maxFactor = fullColour ? 1 : 2;
    for (int c = 0; c < 3; ++c) {
        const int factor = c == 0 ? maxFactor : 1;
        const auto samplesWide = JDIMENSION((int64_t(width) * factor + maxFactor - 1) / maxFactor);
        const auto samplesHigh = JDIMENSION((int64_t(height) * factor + maxFactor - 1) / maxFactor);
        l.blocksWide[size_t(c)] = (samplesWide + 7) / 8;
        l.blocksHigh[size_t(c)] = (samplesHigh + 7) / 8;
        l.arrayWide[size_t(c)] = (l.blocksWide[size_t(c)] + JDIMENSION(factor) - 1) /
                                 JDIMENSION(factor) * JDIMENSION(factor);
        l.arrayHigh[size_t(c)] = (l.blocksHigh[size_t(c)] + JDIMENSION(factor) - 1) /
                                 JDIMENSION(factor) * JDIMENSION(factor);
    }
    return l;
}

// Rows of full-resolution samples a band keeps above and below its own: what
// the colour at half resolution of the band's edge rows depends on.
constexpr int kHalo = 2;

// What encoding one picture needs besides libjpeg's own memory: made before
// libjpeg starts, since a longjmp out of it must skip no destructor.
struct Workspace {
    Workspace(const Layout& layout, const LookSettings& settings)
        : tables{scaledTable(kLumaTable, settings.strength),
                 scaledTable(kChromaTable, settings.strength, kBlueFactor),
                 scaledTable(kChromaTable, settings.strength, kRedFactor)},
          reciprocals{reciprocalsOf(tables[0]), reciprocalsOf(tables[1]), reciprocalsOf(tables[2])},
          mcu(layout.fullColour ? 8 : 16), paddedWidth((layout.width + mcu - 1) / mcu * mcu),
          chromaWidth(layout.fullColour ? paddedWidth : paddedWidth / 2),
          y(size_t(paddedWidth) * size_t(mcu + 2 * kHalo)), cb(y.size()), cr(y.size()),
          box(size_t(chromaWidth) * 10), upper(size_t(paddedWidth)), lower(upper.size()),
          cbSmall(size_t(chromaWidth) * 10), crSmall(cbSmall.size()), cbDecoded(cbSmall.size()),
          crDecoded(cbSmall.size()), cbUpper(upper.size()), cbLower(upper.size()),
          zeroingStride(size_t(paddedWidth) / 8), zeroing(zeroingStride * 2),
          colourZeroing(size_t(chromaWidth) / 8)
    {
    }

    // Y, Cb and Cr.
    std::array<std::array<uint16_t, 64>, 3> tables;
    std::array<std::array<float, 64>, 3> reciprocals;
    int mcu;
    int paddedWidth;
    int chromaWidth;
    // One band of MCUs and its halo rows: full-resolution samples.
    std::vector<float> y, cb, cr;
    // Colour at half resolution: box averages of the band's rows and one row
    // either side, a decoder's upsampling of two of them, the result (the
    // band's rows and one either side).
    std::vector<float> box, upper, lower, cbSmall, crSmall;
    // The same as a decoder gets it back from the quantized blocks.
    std::vector<float> cbDecoded, crDecoded;
    // A decoder's upsampling of two rows of the blue difference, while the
    // red one's is in `upper` and `lower`.
    std::vector<float> cbUpper, cbLower;
    // What quantize() drops in each luma block of the band (two rows of
    // blocks at most), and in each colour block at half resolution.
    size_t zeroingStride;
    std::vector<float> zeroing, colourZeroing;
};

// libjpeg's decoders bring colour at half resolution back with a triangle
// filter: each sample 9/16 its own block's value, 3/16 each of the nearest
// neighbours across and up or down, 1/16 the diagonal one. `above`, `here`
// and `below` are rows of half-resolution samples; `upper` and `lower` get
// the two full-resolution rows of `here`.
void upsampleLikeADecoder(const float* above, const float* here, const float* below, int width,
                          float* upper, float* lower)
{
    for (int c = 0; c < width; ++c) {
        const int left = std::max(c - 1, 0);
        const int right = std::min(c + 1, width - 1);
        const float up = 3 * here[c] + above[c];
        const float down = 3 * here[c] + below[c];
        upper[2 * c] = (3 * up + 3 * here[left] + above[left]) / 16;
        upper[2 * c + 1] = (3 * up + 3 * here[right] + above[right]) / 16;
        lower[2 * c] = (3 * down + 3 * here[left] + below[left]) / 16;
        lower[2 * c + 1] = (3 * down + 3 * here[right] + below[right]) / 16;
    }
}

// One colour plane of a band at half resolution. Plain 2x2 averages come
// back from a decoder's upsampling blurred a second time, which bleeds colour
// across edges; so each average is corrected once by the mean error the
// upsampling leaves in its 2x2 samples. `full` holds the band's rows with
// kHalo rows either side. `out` gets the band's 8 rows and, around them, the
// plain averages of the rows next to the band.
void halveColour(const float* full, int paddedWidth, Workspace& work, float* out)
{
    const int width = work.chromaWidth;
    const auto fullRow = [&](int row) { // row of the band, -kHalo .. 15 + kHalo
        return full + size_t(row + kHalo) * size_t(paddedWidth);
    };
    // Averages of the half-resolution rows -1 .. 8.
    for (int k = -1; k <= 8; ++k) {
        const float* a = fullRow(2 * k);
        const float* b = fullRow(2 * k + 1);
        float* out = work.box.data() + size_t(k + 1) * size_t(width);
        for (int x = 0; x < width; ++x) {
            out[x] = 0.25f * (a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1]);
        }
    }
    const size_t rowBytes = size_t(width) * sizeof(float);
    std::memcpy(out, work.box.data(), rowBytes);
    std::memcpy(out + size_t(9) * size_t(width), work.box.data() + size_t(9) * size_t(width),
                rowBytes);
    out += width;
    for (int k = 0; k < 8; ++k) {
        const float* here = work.box.data() + size_t(k + 1) * size_t(width);
        upsampleLikeADecoder(here - width, here, here + width, width, work.upper.data(),
                             work.lower.data());
        const float* a = fullRow(2 * k);
        const float* b = fullRow(2 * k + 1);
        float* row = out + size_t(k) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const int l = 2 * x;
            const float error =
                (a[l] - work.upper[size_t(l)]) + (a[l + 1] - work.upper[size_t(l + 1)]) +
                (b[l] - work.lower[size_t(l)]) + (b[l + 1] - work.lower[size_t(l + 1)]);
            row[x] = here[x] + 0.25f * error;
        }
    }
}

// A decoder brings colour back quantized and, at half resolution, blurred;
// where colours meet (a saturated red against black, say) or where the
// colour's steps are coarse, that colour added to the luma gives pixels of
// the wrong brightness. The eye, and butteraugli, see brightness sharply and
// colour blurred, so each luma sample is moved (one Newton step) until the
// pixel a decoder makes, with the colour it will get, has the source pixel's
// linear brightness. The square of a sample stands in for linear light:
// close enough for one step, and cheap. Measured with the quality instrument
// on the shared camera photos at 4:2:0: about 5 % fewer bytes at equal look.
constexpr float kMaxLumaShift = 32.0f;

// One row: `y` level-shifted luma, the source's colour differences and those
// a decoder makes of the half-resolution ones.
void correctLumaRow(float* y, const float* cbSource, const float* crSource, const float* cbDecoded,
                    const float* crDecoded, int count)
{
    // BT.709 luminance weights, as sRGB's primaries; twice them for the slope.
    constexpr float kR = 0.2126f, kG = 0.7152f, kB = 0.0722f;
    constexpr float kRedCr = 1.402f, kGreenCb = 0.344136f, kGreenCr = 0.714136f, kBlueCb = 1.772f;
    int x = 0;
#if CV_SIMD
    // Every band of every probe goes through here: four or more samples at once.
    {
        using namespace cv;
        const v_float32 zero = vx_setzero_f32(), top = vx_setall_f32(255.0f),
                        level = vx_setall_f32(128.0f), one = vx_setall_f32(1.0f),
                        limit = vx_setall_f32(kMaxLumaShift), r = vx_setall_f32(kR),
                        g = vx_setall_f32(kG), b = vx_setall_f32(kB), redCr = vx_setall_f32(kRedCr),
                        greenCb = vx_setall_f32(kGreenCb), greenCr = vx_setall_f32(kGreenCr),
                        blueCb = vx_setall_f32(kBlueCb), two = vx_setall_f32(2.0f);
        const auto clip = [&](const v_float32& v) {
            return v_min(v_max(v, zero), top);
        };
        for (; x + v_float32::nlanes <= count; x += v_float32::nlanes) {
            const v_float32 luma = vx_load(y + x) + level;
            const v_float32 cbS = vx_load(cbSource + x), crS = vx_load(crSource + x);
            const v_float32 cbD = vx_load(cbDecoded + x), crD = vx_load(crDecoded + x);
            const v_float32 r0 = clip(luma + redCr * crS);
            const v_float32 g0 = clip(luma - greenCb * cbS - greenCr * crS);
            const v_float32 b0 = clip(luma + blueCb * cbS);
            const v_float32 want = r * r0 * r0 + g * g0 * g0 + b * b0 * b0;
            const v_float32 rd = luma + redCr * crD;
            const v_float32 gd = luma - greenCb * cbD - greenCr * crD;
            const v_float32 bd = luma + blueCb * cbD;
            const v_float32 rc = clip(rd), gc = clip(gd), bc = clip(bd);
            const v_float32 have = r * rc * rc + g * gc * gc + b * bc * bc;
            // A clipped channel's brightness does not move with the luma.
            const v_float32 gain =
                two * (v_select(rd < top, r * rc, zero) + v_select(gd < top, g * gc, zero) +
                       v_select(bd < top, b * bc, zero));
            const v_float32 shift =
                v_min(v_max((want - have) / v_max(gain, one), zero - limit), limit);
            const v_float32 corrected = v_select(gain >= one, clip(luma + shift), luma);
            v_store(y + x, corrected - level);
        }
    }
#endif
    const auto clip = [](float v) {
        return std::clamp(v, 0.0f, 255.0f);
    };
    for (; x < count; ++x) {
        const float luma = y[x] + 128.0f;
        const float r0 = clip(luma + kRedCr * crSource[x]);
        const float g0 = clip(luma - kGreenCb * cbSource[x] - kGreenCr * crSource[x]);
        const float b0 = clip(luma + kBlueCb * cbSource[x]);
        const float want = kR * r0 * r0 + kG * g0 * g0 + kB * b0 * b0;
        const float rd = luma + kRedCr * crDecoded[x];
        const float gd = luma - kGreenCb * cbDecoded[x] - kGreenCr * crDecoded[x];
        const float bd = luma + kBlueCb * cbDecoded[x];
        const float rc = clip(rd), gc = clip(gd), bc = clip(bd);
        const float have = kR * rc * rc + kG * gc * gc + kB * bc * bc;
        const float gain =
            2 * ((rd < 255 ? kR * rc : 0) + (gd < 255 ? kG * gc : 0) + (bd < 255 ? kB * bc : 0));
        if (gain >= 1.0f) {
            const float shift = std::clamp((want - have) / gain, -kMaxLumaShift, kMaxLumaShift);
            y[x] = clip(luma + shift) - 128.0f;
        }
    }
}

// `cbHalf` and `crHalf`: the colour a decoder gets, the band's rows and one
// either side.
void sharpenLuma(Workspace& work, const float* cbHalf, const float* crHalf)
{
    const int width = work.chromaWidth;
    const int paddedWidth = work.paddedWidth;
    for (int k = 0; k < 8; ++k) {
        const float* cb = cbHalf + size_t(k + 1) * size_t(width);
        const float* cr = crHalf + size_t(k + 1) * size_t(width);
        upsampleLikeADecoder(cb - width, cb, cb + width, width, work.cbUpper.data(),
                             work.cbLower.data());
        upsampleLikeADecoder(cr - width, cr, cr + width, width, work.upper.data(),
                             work.lower.data());
        for (int half = 0; half < 2; ++half) {
            const size_t offset = size_t(2 * k + half + kHalo) * size_t(paddedWidth);
            correctLumaRow(work.y.data() + offset, work.cb.data() + offset, work.cr.data() + offset,
                           half == 0 ? work.cbUpper.data() : work.cbLower.data(),
                           half == 0 ? work.upper.data() : work.lower.data(), paddedWidth);
        }
    }
}

// Fills the coefficient arrays one band of MCUs at a time: colour conversion,
// colour at half resolution, transform and quantization, with only one band
// of float samples in memory.
void fillCoefficients(j_compress_ptr info, jvirt_barray_ptr* arrays, const cv::Mat& image,
                      const Layout& layout, Workspace& work)
{
    const int mcu = work.mcu;
    const int paddedWidth = work.paddedWidth;
    const int chromaWidth = work.chromaWidth;
    float block[64];
    float coefficients[64];
    const auto transformBlock = [&](const float* plane, int stride, int x) {
        for (int j = 0; j < 8; ++j) {
            std::memcpy(block + j * 8, plane + size_t(j) * size_t(stride) + size_t(x),
                        8 * sizeof(float));
        }
        forwardDct(block, coefficients);
    };
    const size_t haloOffset = size_t(kHalo) * size_t(paddedWidth);

    const int bands = (layout.height + mcu - 1) / mcu;
    for (int band = 0; band < bands; ++band) {
        // Samples of the band and its halo, edges repeated past the picture.
        for (int row = -kHalo; row < mcu + kHalo; ++row) {
            const int sourceRow = std::clamp(band * mcu + row, 0, layout.height - 1);
            const uint8_t* pixels = image.ptr<uint8_t>(sourceRow);
            float* y = work.y.data() + size_t(row + kHalo) * size_t(paddedWidth);
            float* cb = work.cb.data() + size_t(row + kHalo) * size_t(paddedWidth);
            float* cr = work.cr.data() + size_t(row + kHalo) * size_t(paddedWidth);
            for (int x = 0; x < layout.width; ++x) {
                const uint8_t* p = pixels + 3 * x;
                const float b = p[0], g = p[1], r = p[2];
                y[x] = 0.299f * r + 0.587f * g + 0.114f * b - 128.0f;
                cb[x] = -0.168736f * r - 0.331264f * g + 0.5f * b;
                cr[x] = 0.5f * r - 0.418688f * g - 0.081312f * b;
            }
            for (int x = layout.width; x < paddedWidth; ++x) {
                y[x] = y[layout.width - 1];
                cb[x] = cb[layout.width - 1];
                cr[x] = cr[layout.width - 1];
            }
        }
        const int lumaRows = mcu / 8;
        for (int br = 0; br < lumaRows; ++br) {
            float* zeroing = work.zeroing.data() + size_t(br) * work.zeroingStride;
            for (JDIMENSION bx = 0; bx < layout.blocksWide[0]; ++bx) {
                zeroing[bx] =
                    zeroingFor(work.y.data() + haloOffset + size_t(br * 8) * size_t(paddedWidth),
                               paddedWidth, int(bx) * 8);
            }
        }
        // A colour block at half resolution drops only what its smoothest
        // luma block would: colour errors show on the smooth part.
        if (!layout.fullColour) {
            halveColour(work.cb.data(), paddedWidth, work, work.cbSmall.data());
            halveColour(work.cr.data(), paddedWidth, work, work.crSmall.data());
            const JDIMENSION lastRow = layout.blocksHigh[0] - 1;
            const JDIMENSION lastColumn = layout.blocksWide[0] - 1;
            const bool secondRow = JDIMENSION(band * 2 + 1) <= lastRow;
            for (JDIMENSION bx = 0; bx < layout.blocksWide[1]; ++bx) {
                const JDIMENSION x = 2 * bx;
                const JDIMENSION right = std::min(x + 1, lastColumn);
                float least = std::min(work.zeroing[x], work.zeroing[right]);
                if (secondRow) {
                    const float* below = work.zeroing.data() + work.zeroingStride;
                    least = std::min({least, below[x], below[right]});
                }
                work.colourZeroing[bx] = least;
            }
            // What a decoder gets back, with the plain averages next to the band.
            const size_t rowBytes = size_t(chromaWidth) * sizeof(float);
            const size_t belowBand = size_t(9) * size_t(chromaWidth);
            for (const auto& [to, from] : {std::pair{&work.cbDecoded, &work.cbSmall},
                                           std::pair{&work.crDecoded, &work.crSmall}}) {
                std::memcpy(to->data(), from->data(), rowBytes);
                std::memcpy(to->data() + belowBand, from->data() + belowBand, rowBytes);
            }
        }
        const float* colourZeroing =
            layout.fullColour ? work.zeroing.data() : work.colourZeroing.data();
        const float* cbBand = work.cb.data() + haloOffset;
        const float* crBand = work.cr.data() + haloOffset;
        if (!layout.fullColour) {
            cbBand = work.cbSmall.data() + chromaWidth;
            crBand = work.crSmall.data() + chromaWidth;
        }
        const auto blockRow = JDIMENSION(band);
        for (int c = 1; c < 3; ++c) {
            if (blockRow >= layout.blocksHigh[size_t(c)]) {
                continue;
            }
            JBLOCKARRAY rows = (*info->mem->access_virt_barray)(
                reinterpret_cast<j_common_ptr>(info), arrays[c], blockRow, 1, TRUE);
            float* decoded = (c == 1 ? work.cbDecoded : work.crDecoded).data() + chromaWidth;
            for (JDIMENSION bx = 0; bx < layout.blocksWide[size_t(c)]; ++bx) {
                transformBlock(c == 1 ? cbBand : crBand, chromaWidth, int(bx) * 8);
                quantize(coefficients, work.reciprocals[size_t(c)], colourZeroing[bx], rows[0][bx]);
                if (!layout.fullColour) {
                    inverseDct(rows[0][bx], work.tables[size_t(c)], block);
                    for (int j = 0; j < 8; ++j) {
                        std::memcpy(decoded + size_t(j) * size_t(chromaWidth) + size_t(bx) * 8,
                                    block + j * 8, 8 * sizeof(float));
                    }
                }
            }
        }
        if (!layout.fullColour) {
            sharpenLuma(work, work.cbDecoded.data(), work.crDecoded.data());
        }
        for (int br = 0; br < lumaRows; ++br) {
            const auto lumaRow = JDIMENSION(band * lumaRows + br);
            if (lumaRow >= layout.blocksHigh[0]) {
                break;
            }
            JBLOCKARRAY rows = (*info->mem->access_virt_barray)(
                reinterpret_cast<j_common_ptr>(info), arrays[0], lumaRow, 1, TRUE);
            const float* zeroing = work.zeroing.data() + size_t(br) * work.zeroingStride;
            for (JDIMENSION bx = 0; bx < layout.blocksWide[0]; ++bx) {
                transformBlock(work.y.data() + haloOffset + size_t(br * 8) * size_t(paddedWidth),
                               paddedWidth, int(bx) * 8);
                quantize(coefficients, work.reciprocals[0], zeroing[bx], rows[0][bx]);
            }
        }
    }
}

bool encodeToBuffer(const cv::Mat& image, const Layout& layout, Workspace& work,
                    unsigned char** out, unsigned long* outSize)
{
    jpeg_compress_struct info;
    libjpeg::Errors errors;
    info.err = libjpeg::install(errors);
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, outSize);
    info.image_width = JDIMENSION(image.cols);
    info.image_height = JDIMENSION(image.rows);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    const int lumaFactor = layout.fullColour ? 1 : 2;
    info.comp_info[0].h_samp_factor = lumaFactor;
    info.comp_info[0].v_samp_factor = lumaFactor;
    for (int c = 0; c < 3; ++c) {
        unsigned int table[64];
        std::copy(work.tables[size_t(c)].begin(), work.tables[size_t(c)].end(), table);
        jpeg_add_quant_table(&info, c, table, 100, TRUE);
        info.comp_info[c].quant_tbl_no = c;
    }
    jpeg_simple_progression(&info);
    info.optimize_coding = TRUE;

    // Not zeroed first: every block a component has is written, and libjpeg
    // pads the MCUs past a component's edges with blocks of its own.
    jvirt_barray_ptr arrays[3];
    for (int c = 0; c < 3; ++c) {
        arrays[c] = (*info.mem->request_virt_barray)(
            reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, FALSE, layout.arrayWide[size_t(c)],
            layout.arrayHigh[size_t(c)], JDIMENSION(info.comp_info[c].v_samp_factor));
    }
    (*info.mem->realize_virt_arrays)(reinterpret_cast<j_common_ptr>(&info));
    fillCoefficients(&info, arrays, image, layout, work);
    // The rows past a component's last block are read along with the MCU
    // rows they complete, though their blocks are not used.
    for (int c = 0; c < 3; ++c) {
        const auto from = layout.blocksHigh[size_t(c)];
        const auto to = layout.arrayHigh[size_t(c)];
        if (to > from) {
            (*info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&info), arrays[c], from,
                                            to - from, TRUE);
        }
    }
    jpeg_write_coefficients(&info, arrays);
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

bool decodeToMat(const std::vector<uint8_t>& bytes, cv::Mat& image)
{
    jpeg_decompress_struct info;
    libjpeg::Errors errors;
    info.err = libjpeg::install(errors);
    errors.base.emit_message = libjpeg::countWarnings;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGR;
    info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&info);
    image.create(int(info.output_height), int(info.output_width), CV_8UC3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.ptr<uint8_t>(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    const bool clean = errors.base.num_warnings == 0;
    jpeg_destroy_decompress(&info);
    return clean;
}

} // namespace

bool encodeLookJpeg(const cv::Mat& image, const LookSettings& settings, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (image.empty() || image.type() != CV_8UC3 || image.dims != 2) {
        return false;
    }
    try {
        const Layout layout = layoutOf(image.cols, image.rows, settings.fullColour);
        Workspace work(layout, settings);
        unsigned char* out = nullptr;
        unsigned long size = 0;
        const bool ok = encodeToBuffer(image, layout, work, &out, &size);
        return libjpeg::takeBuffer(ok, out, size, bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool decodeJpeg(const std::vector<uint8_t>& bytes, cv::Mat& image)
{
    if (bytes.empty()) {
        return false;
    }
    try {
        return decodeToMat(bytes, image);
    } catch (const cv::Exception&) {
        return false;
    }
}

namespace
{

// Tiles of the mosaic a large picture is searched on: whole MCUs of either
// layout, so each tile's blocks are the very blocks of the picture. Only a
// tile's core is scored; its margin gives the measure the surroundings it
// looks at, so the seams between tiles count for nothing.
constexpr int kTileCore = 96;
constexpr int kTileMargin = 16;
constexpr int kTile = kTileCore + 2 * kTileMargin;
constexpr int kTiles = 32;
// A sample of the picture predicts its look only so closely: the mosaic aims
// this much below the target.
constexpr double kMosaicMargin = 0.92;

struct Mosaic {
    cv::Mat picture;
    std::vector<cv::Rect> cores; // the scored parts
};

// Tiles spread evenly over the picture, side by side in one smaller picture.
Mosaic tileMosaic(const cv::Mat& image)
{
    const double aspect = double(image.cols) / double(image.rows);
    const int across = std::clamp(int(std::lround(std::sqrt(kTiles * aspect))), 1, kTiles);
    const int down = std::max(1, kTiles / across);
    Mosaic mosaic;
    mosaic.picture.create(down * kTile, across * kTile, CV_8UC3);
    for (int j = 0; j < down; ++j) {
        for (int i = 0; i < across; ++i) {
            const int x = int((image.cols - kTile) * (i + 0.5) / across) / 16 * 16;
            const int y = int((image.rows - kTile) * (j + 0.5) / down) / 16 * 16;
            image(cv::Rect(x, y, kTile, kTile))
                .copyTo(mosaic.picture(cv::Rect(i * kTile, j * kTile, kTile, kTile)));
            mosaic.cores.emplace_back(i * kTile + kTileMargin, j * kTile + kTileMargin, kTileCore,
                                      kTileCore);
        }
    }
    return mosaic;
}

struct Probe {
    double strength = 0;
    double look = 0;
    std::vector<uint8_t> bytes;
};

// A probe with at least `bytesToBeat` bytes loses whatever it looks like, so
// it is not scored: its look is infinite.
std::optional<Probe> probe(const ButteraugliScorer& scorer, const Mosaic& picture,
                           LookSettings settings, double strength, size_t bytesToBeat)
{
    settings.strength = strength;
    Probe p;
    p.strength = strength;
    if (!encodeLookJpeg(picture.picture, settings, p.bytes)) {
        return std::nullopt;
    }
    if (p.bytes.size() >= bytesToBeat) {
        p.look = std::numeric_limits<double>::infinity();
        return p;
    }
    cv::Mat decoded;
    if (!decodeJpeg(p.bytes, decoded)) {
        return std::nullopt;
    }
    const std::optional<ButteraugliScore> score =
        scorer.score(picture.picture, decoded, picture.cores);
    if (!score) {
        return std::nullopt;
    }
    p.look = score->norm3;
    return p;
}

constexpr double kFinest = 0.04;
constexpr double kCoarsest = 8.0;
constexpr int kMaxProbes = 6;
// The second colour layout is only tried against the first: a few probes
// tell whether it can be smaller at all.
constexpr int kMaxSecondProbes = 2;

// The smallest encoding the probes find whose look on `picture` is at most
// `goal` (else the finest one tried): a secant search on log strength against
// log look, which is close to a line, kept within the bracket the probes so
// far have found.
std::optional<Probe> searchStrength(const ButteraugliScorer& scorer, const Mosaic& picture,
                                    const LookSettings& settings, double goal, double start,
                                    int maxProbes, size_t bytesToBeat, int& probes)
{
    // A look this near the goal is as good as the measure can tell, on tiles
    // less so than on the whole picture.
    const double closeEnough = picture.cores.empty() ? 0.97 : 0.93;
    std::optional<Probe> best;  // fewest bytes at or below the goal
    double coarsestMeeting = 0; // the strength the bracket starts from
    std::optional<Probe> above; // finest above it
    double strength = start;
    double slope = 0.6; // d log(look) / d log(strength), a typical start
    std::optional<Probe> last;
    for (int i = 0; i < maxProbes; ++i) {
        std::optional<Probe> p = probe(scorer, picture, settings, strength, bytesToBeat);
        ++probes;
        if (!p) {
            return std::nullopt;
        }
        if (last && std::fabs(std::log(p->strength / last->strength)) > 1e-6 &&
            std::fabs(std::log(p->look / last->look)) > 1e-6) {
            slope = std::clamp(
                std::log(p->look / last->look) / std::log(p->strength / last->strength), 0.15, 2.0);
        }
        if (p->look <= goal) {
            // The measure is not smooth in the strength: a finer one can
            // now and then give fewer bytes at the goal.
            if (!best || p->bytes.size() < best->bytes.size()) {
                best = p;
            }
            coarsestMeeting = std::max(coarsestMeeting, p->strength);
            if (p->look > goal * closeEnough) {
                break; // close enough: the rest is below the measure's own noise
            }
        } else {
            if (!above || p->strength < above->strength) {
                above = p;
            }
            if (p->bytes.size() >= bytesToBeat) {
                break; // a finer strength only gives more bytes than another layout's
            }
        }
        last = p;
        // Aim at the middle of what counts as close enough.
        double next = p->strength * std::pow(goal * (1 + closeEnough) / 2 / p->look, 1.0 / slope);
        const double low = best ? coarsestMeeting : kFinest;
        const double high = above ? above->strength : kCoarsest;
        if (next <= low || next >= high) {
            next = std::sqrt(low * high);
        }
        if (best && above && above->strength / coarsestMeeting < 1.04) {
            break;
        }
        strength = std::clamp(next, kFinest, kCoarsest);
        if (!best && strength <= kFinest && p->strength <= kFinest) {
            break;
        }
    }
    if (!best) {
        return above; // the finest tried: nothing reached the goal
    }
    return best;
}

} // namespace

std::optional<LookEncoding> encodeForLook(const cv::Mat& image, double target)
{
    if (image.empty() || image.type() != CV_8UC3 || !(target > 0)) {
        return std::nullopt;
    }
    const bool whole = int64_t(image.cols) * image.rows <= kMaxScoredPixels ||
                       image.cols < 4 * kTile || image.rows < 4 * kTile;
    // A picture scored whole is a mosaic of one tile without margins.
    const Mosaic picture = whole ? Mosaic{image, {}} : tileMosaic(image);
    // A sample of the picture predicts its look only so closely.
    const double goal = whole ? target : target * kMosaicMargin;
    // The batch renders the next photos meanwhile, but the search is most
    // of a photo's time: it may use every core.
    const ButteraugliScorer scorer(int(std::max(1u, std::thread::hardware_concurrency())));
    std::optional<Probe> chosen;
    LookSettings chosenSettings;
    LookEncoding out;
    for (bool fullColour : {false, true}) {
        LookSettings settings;
        settings.fullColour = fullColour;
        // Where the look is usually reached (it goes about with the strength
        // to the power 0.6); full colour reaches it at a coarser strength
        // than half colour. Starting there saves a probe or two.
        const double start =
            chosen ? std::min(chosen->strength * 1.3, kCoarsest)
                   : std::clamp(0.45 * std::pow(target, 1.0 / 0.6), kFinest, kCoarsest);
        std::optional<Probe> p = searchStrength(
            scorer, picture, settings, goal, start, chosen ? kMaxSecondProbes : kMaxProbes,
            chosen && chosen->look <= goal ? chosen->bytes.size() : SIZE_MAX, out.probes);
        if (!p) {
            return std::nullopt;
        }
        const bool reaches = p->look <= goal;
        const bool chosenReaches = chosen && chosen->look <= goal;
        if (!chosen || (reaches && !chosenReaches) ||
            (reaches == chosenReaches &&
             (reaches ? p->bytes.size() < chosen->bytes.size() : p->look < chosen->look))) {
            chosen = std::move(p);
            chosenSettings = settings;
        }
    }
    out.settings = chosenSettings;
    out.settings.strength = chosen->strength;
    out.look = chosen->look;
    out.wholePictureScored = whole;
    if (whole) {
        out.bytes = std::move(chosen->bytes);
    } else if (!encodeLookJpeg(image, out.settings, out.bytes)) {
        return std::nullopt;
    }
    return out;
}

} // namespace kalvio::engine
