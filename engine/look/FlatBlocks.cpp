// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/look/FlatBlocks.h"

#include <algorithm>
#include <cmath>

namespace kalvio::engine::look
{
namespace
{

// A block whose samples stay within this many levels of each other is flat:
// a sky, a wall, a backdrop.
constexpr float kFlatRange = 3.0f;
// Another step is taken only where it rounds the flat blocks clearly closer:
// where none are, or they are as well off either way, the table's own stays.
constexpr double kClearlyCloser = 0.75;

// Running sum and range of one plane over one block.
struct Tally {
    float sum = 0;
    float low = 1e9f;
    float high = -1e9f;
    void add(float v)
    {
        sum += v;
        low = std::min(low, v);
        high = std::max(high, v);
    }
};

// The DC coefficient of a flat block of `count` samples (the orthonormal
// transform's DC is 8 times the mean), or nothing.
// How much an error in a block of mean luma `level` shows: on a display, light
// goes about as the level to the power 2.2, and the look measure with it.
float visibility(float level)
{
    return std::pow(std::max(level, 0.0f) / 255.0f, 2.2f);
}

template <typename Flat>
void keepIfFlat(const Tally& t, int count, float shift, float luma, std::vector<Flat>& out)
{
    if (t.high - t.low <= kFlatRange) {
        out.push_back({8.0f * (t.sum / float(count) - shift), visibility(luma)});
    }
}

template <typename Flat> double roundingError(const std::vector<Flat>& flats, int step)
{
    double sum = 0;
    for (const Flat& f : flats) {
        const double e = f.dc - step * std::nearbyint(f.dc / step);
        sum += f.weight * e * e;
    }
    return sum;
}

template <typename Flat> uint16_t chosenStep(const std::vector<Flat>& dcs, uint16_t own)
{
    const double ownError = roundingError(dcs, own);
    uint16_t best = own;
    double bestError = ownError;
    // Coarser first: of two as good, the one that costs fewer bytes.
    for (const int step : {own + 1, own - 1}) {
        if (step < 1 || step > 255) {
            continue;
        }
        const double e = roundingError(dcs, step);
        if (e < kClearlyCloser * ownError && e < bestError) {
            best = uint16_t(step);
            bestError = e;
        }
    }
    return best;
}

// Whether each 16 x 16 area of a picture `areasWide` areas wide and
// `areasHigh` high lies within one of `regions` (all do without regions).
std::vector<bool> areasWithin(const std::vector<Rect>& regions, int areasWide, int areasHigh)
{
    std::vector<bool> within(size_t(areasWide) * size_t(areasHigh), regions.empty());
    for (const Rect& r : regions) {
        for (int ay = (r.y + 15) / 16; (ay + 1) * 16 <= r.y + r.height && ay < areasHigh; ++ay) {
            for (int ax = (r.x + 15) / 16; (ax + 1) * 16 <= r.x + r.width && ax < areasWide; ++ax) {
                within[size_t(ay) * size_t(areasWide) + size_t(ax)] = true;
            }
        }
    }
    return within;
}

} // namespace

FlatBlocks FlatBlocks::of(const Image& image, const std::vector<Rect>& regions)
{
    FlatBlocks out;
    const int bandsHigh = image.height() / 16;
    const int areasWide = image.width() / 16;
    const std::vector<bool> within = areasWithin(regions, areasWide, bandsHigh);
    // One band of 16 rows at a time: two rows of 8 x 8 blocks, one of 16 x 16
    // areas, each pixel converted once, as the encoder converts it.
    std::vector<Tally> luma(size_t(areasWide) * 4);
    std::array<std::vector<Tally>, 2> colourFull{std::vector<Tally>(luma.size()),
                                                 std::vector<Tally>(luma.size())};
    std::array<std::vector<Tally>, 2> colourHalf{std::vector<Tally>(size_t(areasWide)),
                                                 std::vector<Tally>(size_t(areasWide))};
    for (int band = 0; band < bandsHigh; ++band) {
        std::fill(luma.begin(), luma.end(), Tally{});
        for (int c = 0; c < 2; ++c) {
            std::fill(colourFull[size_t(c)].begin(), colourFull[size_t(c)].end(), Tally{});
            std::fill(colourHalf[size_t(c)].begin(), colourHalf[size_t(c)].end(), Tally{});
        }
        for (int row = 0; row < 16; ++row) {
            const uint8_t* p = image.row(band * 16 + row);
            const size_t blockRow = size_t(row / 8) * size_t(areasWide) * 2;
            for (int x = 0; x < areasWide * 16; ++x, p += 3) {
                const float b = p[0], g = p[1], r = p[2];
                const size_t block = blockRow + size_t(x / 8);
                const size_t area = size_t(x / 16);
                luma[block].add(0.299f * r + 0.587f * g + 0.114f * b);
                const float cb = -0.168736f * r - 0.331264f * g + 0.5f * b;
                const float cr = 0.5f * r - 0.418688f * g - 0.081312f * b;
                colourFull[0][block].add(cb);
                colourFull[1][block].add(cr);
                colourHalf[0][area].add(cb);
                colourHalf[1][area].add(cr);
            }
        }
        const auto inside = [&](size_t area) {
            return within[size_t(band) * size_t(areasWide) + area];
        };
        for (size_t i = 0; i < luma.size(); ++i) {
            if (!inside(i % size_t(2 * areasWide) / 2)) {
                continue;
            }
            const float level = luma[i].sum / 64.0f;
            keepIfFlat(luma[i], 64, 128.0f, level, out.mLuma);
            for (size_t c = 0; c < 2; ++c) {
                keepIfFlat(colourFull[c][i], 64, 0.0f, level, out.mColourFull[c]);
            }
        }
        const size_t blocksWide = size_t(areasWide) * 2;
        for (size_t area = 0; area < size_t(areasWide); ++area) {
            if (!inside(area)) {
                continue;
            }
            const float level =
                (luma[2 * area].sum + luma[2 * area + 1].sum + luma[blocksWide + 2 * area].sum +
                 luma[blocksWide + 2 * area + 1].sum) /
                256.0f;
            for (size_t c = 0; c < 2; ++c) {
                keepIfFlat(colourHalf[c][area], 256, 0.0f, level, out.mColourHalf[c]);
            }
        }
    }
    return out;
}

std::array<uint16_t, 3> FlatBlocks::dcSteps(const std::array<uint16_t, 3>& steps,
                                            bool fullColour) const
{
    const auto& colour = fullColour ? mColourFull : mColourHalf;
    return {chosenStep(mLuma, steps[0]), chosenStep(colour[0], steps[1]),
            chosenStep(colour[1], steps[2])};
}

} // namespace kalvio::engine::look
