// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ColourConversions.h"

#include <algorithm>
#include <opencv2/core/hal/intrin.hpp>
#include <utility>

namespace kalvio::engine
{
namespace
{

// Converts 8-bit pixels between colour forms in integer fixed point, row by row. For the two
// luma/colour-difference conversions and for grey, a vector helper first does the row's whole
// groups of sixteen pixels and returns how many it did; a plain loop then finishes the rest from
// that pixel on. Both halves must keep the same constants, rounding and saturation, or the last
// pixels of a row would differ from the others. Swapping red and blue is a plain loop alone.
constexpr int kShift = 14;
constexpr int kHalf = 1 << (kShift - 1);
constexpr int kOffset = 128 << kShift;
// BT.601 luma weights and colour-difference factors, times 2^14.
constexpr int kRedToY = 4899, kGreenToY = 9617, kBlueToY = 1868;
constexpr int kCrScale = 11682, kCbScale = 9241;
constexpr int kCrToRed = 22987, kCrToGreen = -11698, kCbToGreen = -5636, kCbToBlue = 29049;
// Grey in units of 2^-15.
constexpr int kGreyShift = 15;
// These add up to 32768, which is 1.0 at this scale, so equal samples keep their value and the
// result can't pass 255.
constexpr int kRedToGrey = 9798, kGreenToGrey = 19235, kBlueToGrey = 3735;

inline uint8_t clamped(int v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

#if CV_SIMD128
// Sixteen pixels at a time in 32-bit lanes: the same sums and shifts as one
// at a time, and packing saturates as the clamp does, so the results are
// equal to the last bit.
using cv::v_int16x8;
using cv::v_int32x4;
using cv::v_uint16x8;
using cv::v_uint32x4;
using cv::v_uint8x16;

// Sixteen samples of one plane, four to a lane vector, in pixel order.
struct Wide {
    v_int32x4 lanes[4];
};

Wide widen(const v_uint8x16& v)
{
    v_uint16x8 low, high;
    cv::v_expand(v, low, high);
    v_uint32x4 a, b, c, d;
    cv::v_expand(low, a, b);
    cv::v_expand(high, c, d);
    // The values are 0 to 255, so reading them as signed changes nothing, and the differences
    // taken later may go below zero.
    return {{cv::v_reinterpret_as_s32(a), cv::v_reinterpret_as_s32(b), cv::v_reinterpret_as_s32(c),
             cv::v_reinterpret_as_s32(d)}};
}

// Takes the lanes in the order `widen` made them. The first packing saturates to signed 16 bits,
// the second to 0..255, so 256 becomes 255 and -3 becomes 0.
v_uint8x16 narrow(const Wide& w)
{
    return cv::v_pack_u(cv::v_pack(w.lanes[0], w.lanes[1]), cv::v_pack(w.lanes[2], w.lanes[3]));
}

// Runs `convert` on each run of sixteen whole pixels of a row in place:
// their three planes in, three out. How many pixels it did.
template <typename Convert> int inPlaceBySixteen(uint8_t* p, int count, Convert convert)
{
    int x = 0;
    // Runs only while sixteen pixels (48 bytes) remain, so it never reads or writes past the row's
    // pixels.
    for (; x + 16 <= count; x += 16, p += 48) {
        v_uint8x16 a, b, c;
        cv::v_load_deinterleave(p, a, b, c);
        Wide one, two, three;
        convert(widen(a), widen(b), widen(c), one, two, three);
        cv::v_store_interleave(p, narrow(one), narrow(two), narrow(three));
    }
    // A multiple of sixteen: 32 for a row of 37, which leaves five pixels to the caller.
    return x;
}

int toYCrCbVector(uint8_t* p, int count)
{
    const v_int32x4 toY[3] = {cv::v_setall_s32(kRedToY), cv::v_setall_s32(kGreenToY),
                              cv::v_setall_s32(kBlueToY)};
    const v_int32x4 half = cv::v_setall_s32(kHalf), offset = cv::v_setall_s32(kOffset + kHalf);
    const v_int32x4 crScale = cv::v_setall_s32(kCrScale), cbScale = cv::v_setall_s32(kCbScale);
    return inPlaceBySixteen(
        p, count, [&](const Wide& r, const Wide& g, const Wide& b, Wide& y, Wide& cr, Wide& cb) {
            for (int i = 0; i < 4; ++i) {
                y.lanes[i] = cv::v_shr<kShift>(r.lanes[i] * toY[0] + g.lanes[i] * toY[1] +
                                               b.lanes[i] * toY[2] + half);
                // Uses the luma already rounded to a whole number, as the plain loop does; working
                // from the unrounded sum would give other results.
                cr.lanes[i] = cv::v_shr<kShift>((r.lanes[i] - y.lanes[i]) * crScale + offset);
                cb.lanes[i] = cv::v_shr<kShift>((b.lanes[i] - y.lanes[i]) * cbScale + offset);
            }
        });
}

int fromYCrCbVector(uint8_t* p, int count)
{
    const v_int32x4 level = cv::v_setall_s32(128), half = cv::v_setall_s32(kHalf);
    const v_int32x4 crToRed = cv::v_setall_s32(kCrToRed), crToGreen = cv::v_setall_s32(kCrToGreen),
                    cbToGreen = cv::v_setall_s32(kCbToGreen),
                    cbToBlue = cv::v_setall_s32(kCbToBlue);
    return inPlaceBySixteen(
        p, count, [&](const Wide& y, const Wide& crs, const Wide& cbs, Wide& r, Wide& g, Wide& b) {
            for (int i = 0; i < 4; ++i) {
                const v_int32x4 cr = crs.lanes[i] - level, cb = cbs.lanes[i] - level;
                r.lanes[i] = y.lanes[i] + cv::v_shr<kShift>(cr * crToRed + half);
                g.lanes[i] = y.lanes[i] + cv::v_shr<kShift>(cb * cbToGreen + cr * crToGreen + half);
                b.lanes[i] = y.lanes[i] + cv::v_shr<kShift>(cb * cbToBlue + half);
            }
        });
}

int greyVector(const uint8_t* p, uint8_t* out, int count)
{
    const v_int32x4 red = cv::v_setall_s32(kRedToGrey), green = cv::v_setall_s32(kGreenToGrey),
                    blue = cv::v_setall_s32(kBlueToGrey),
                    half = cv::v_setall_s32(1 << (kGreyShift - 1));
    int x = 0;
    for (; x + 16 <= count; x += 16, p += 48) {
        v_uint8x16 a, b, c;
        cv::v_load_deinterleave(p, a, b, c);
        const Wide bl = widen(a), g = widen(b), r = widen(c);
        Wide grey;
        for (int i = 0; i < 4; ++i) {
            grey.lanes[i] = cv::v_shr<kGreyShift>(r.lanes[i] * red + g.lanes[i] * green +
                                                  bl.lanes[i] * blue + half);
        }
        // One byte out for three in, so `out` moves by pixels while `p` moves by 48 bytes.
        cv::v_store(out + x, narrow(grey));
    }
    return x;
}
#else
// Without 128-bit vectors these report no pixels done, and the plain loops convert the whole row.
int toYCrCbVector(uint8_t*, int)
{
    return 0;
}
int fromYCrCbVector(uint8_t*, int)
{
    return 0;
}
int greyVector(const uint8_t*, uint8_t*, int)
{
    return 0;
}
#endif

} // namespace

void toYCrCb(Image& image)
{
    for (int y = 0; y < image.height(); ++y) {
        uint8_t* p = image.row(y);
        const int done = toYCrCbVector(p, image.width());
        // The helper moved only its own copy of the pointer.
        p += 3 * done;
        for (int x = done; x < image.width(); ++x, p += 3) {
            // All three are read before any is written, since the results go into the same bytes.
            const int r = p[0], g = p[1], b = p[2];
            const int luma = (r * kRedToY + g * kGreenToY + b * kBlueToY + kHalf) >> kShift;
            p[0] = clamped(luma);
            // The clamp is needed: pure red (255, 0, 0) has luma 76, and 179 * 11682 plus offset
            // and half shifts down to 256, stored as 255.
            p[1] = clamped(((r - luma) * kCrScale + kOffset + kHalf) >> kShift);
            p[2] = clamped(((b - luma) * kCbScale + kOffset + kHalf) >> kShift);
        }
    }
}

// Not an exact round trip: pure red is stored as (76, 255, 85) and comes back as (254, 0, 0).
void fromYCrCb(Image& image)
{
    for (int y = 0; y < image.height(); ++y) {
        uint8_t* p = image.row(y);
        const int done = fromYCrCbVector(p, image.width());
        p += 3 * done;
        for (int x = done; x < image.width(); ++x, p += 3) {
            const int luma = p[0], cr = p[1] - 128, cb = p[2] - 128;
            p[0] = clamped(luma + ((cr * kCrToRed + kHalf) >> kShift));
            // The sum can be negative, and the shift then rounds down: for (76, 255, 85) it gives
            // -76, and green becomes 0.
            p[1] = clamped(luma + ((cb * kCbToGreen + cr * kCrToGreen + kHalf) >> kShift));
            p[2] = clamped(luma + ((cb * kCbToBlue + kHalf) >> kShift));
        }
    }
}

void swapRedAndBlue(Image& image)
{
    const int n = image.channels();
    for (int y = 0; y < image.height(); ++y) {
        uint8_t* p = image.row(y);
        // Steps by the channel count, so a fourth sample is passed over.
        for (int x = 0; x < image.width(); ++x, p += n) {
            std::swap(p[0], p[2]);
        }
    }
}

Image greyOf(const Image& image)
{
    Image grey(image.width(), image.height(), 1);
    for (int y = 0; y < image.height(); ++y) {
        uint8_t* out = grey.row(y);
        const int done = greyVector(image.row(y), out, image.width());
        const uint8_t* p = image.row(y) + 3 * done;
        for (int x = done; x < image.width(); ++x, p += 3) {
            // Red is the third sample here, while `toYCrCb` takes it from the first. No clamp is
            // needed: white gives (255 * 32768 + 16384) >> 15 = 255, the largest possible result.
            out[x] = uint8_t((p[2] * kRedToGrey + p[1] * kGreenToGrey + p[0] * kBlueToGrey +
                              (1 << (kGreyShift - 1))) >>
                             kGreyShift);
        }
    }
    return grey;
}

} // namespace kalvio::engine
