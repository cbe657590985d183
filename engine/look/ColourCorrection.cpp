// SPDX-License-Identifier: GPL-3.0-or-later
// The colour correction of the look encoder, one band at a time.
#include "engine/look/ColourCorrection.h"

#include <algorithm>
#include <cstring>
#include <opencv2/core/hal/intrin.hpp>

namespace kalvio::engine::look
{
namespace
{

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

} // namespace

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

} // namespace kalvio::engine::look
