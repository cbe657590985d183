// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/look/TileSample.h"

#include "engine/ColourConversions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>

namespace kalvio::engine::look
{
namespace
{

// Scored for themselves, standing for no other place.
constexpr int kBusiest = 4;
constexpr int kBrightest = 8;

// Places of the picture, as tiles on a grid of cores: the tile at (i, j) has
// its core at kTileMargin + kTileCore * (i, j), and starts on a whole MCU.
struct Point {
    int x = 0;
    int y = 0;
};

Point tileAt(int i, int j)
{
    return {i * kTileCore, j * kTileCore};
}

TileSample mosaicOf(const Image& image, const std::vector<Point>& origins,
                    const std::vector<double>& weights, int across)
{
    const int count = int(origins.size());
    const int down = (count + across - 1) / across;
    TileSample sample;
    sample.picture = Image(across * kTile, down * kTile, 3);
    // Rows the tiles leave unfilled are scored by no one; black costs no bytes.
    sample.picture.fill(0);
    for (int n = 0; n < count; ++n) {
        const Rect place{(n % across) * kTile, (n / across) * kTile, kTile, kTile};
        Image target = sample.picture.region(place);
        image.region({origins[size_t(n)].x, origins[size_t(n)].y, kTile, kTile}).copyTo(target);
        sample.cores.push_back(
            {place.x + kTileMargin, place.y + kTileMargin, kTileCore, kTileCore});
    }
    sample.weights = weights;
    return sample;
}

// Per cell of the grid of tile cores, row by row.
struct CoreMeasures {
    std::vector<float> brightness;
    std::vector<float> busyness;
};

// The mean grey level of each cell, and the mean of the 3x3 Sobel gradient's
// |dx| + |dy| over it (edges of the covered area mirrored without repeating
// the edge pixel).
CoreMeasures measuresOf(const Image& image, int across, int down)
{
    const Image grey =
        greyOf(image.region({kTileMargin, kTileMargin, across * kTileCore, down * kTileCore}));
    const int w = grey.width(), h = grey.height();
    const auto mirrored = [](int i, int n) {
        return n == 1 ? 0 : i < 0 ? -i : i >= n ? 2 * n - 2 - i : i;
    };
    // |dx| + |dy| at x of three rows; l and r the columns either side.
    const auto gradient = [](const uint8_t* up, const uint8_t* mid, const uint8_t* below, int l,
                             int x, int r) {
        const int dx = (up[r] - up[l]) + 2 * (mid[r] - mid[l]) + (below[r] - below[l]);
        const int dy = (below[l] + 2 * below[x] + below[r]) - (up[l] + 2 * up[x] + up[r]);
        return std::abs(dx) + std::abs(dy);
    };
    // Whole numbers, summed exactly; a cell's columns in one run the compiler
    // can vectorize, the picture's first and last column apart.
    std::vector<int64_t> sums(size_t(across) * size_t(down), 0);
    std::vector<int64_t> gradients(sums.size(), 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t* up = grey.row(mirrored(y - 1, h));
        const uint8_t* mid = grey.row(y);
        const uint8_t* below = grey.row(mirrored(y + 1, h));
        const size_t cellRow = size_t(y / kTileCore) * size_t(across);
        for (int c = 0; c < across; ++c) {
            const int first = c * kTileCore, end = first + kTileCore;
            int sum = 0, busy = 0;
            for (int x = std::max(first, 1); x < std::min(end, w - 1); ++x) {
                sum += mid[x];
                busy += gradient(up, mid, below, x - 1, x, x + 1);
            }
            for (const int x : {first, end - 1}) {
                if (x == 0 || x == w - 1) {
                    sum += mid[x];
                    busy += gradient(up, mid, below, mirrored(x - 1, w), x, mirrored(x + 1, w));
                }
            }
            sums[cellRow + size_t(c)] += sum;
            gradients[cellRow + size_t(c)] += busy;
        }
    }
    CoreMeasures out;
    const double area = double(kTileCore) * kTileCore;
    for (size_t i = 0; i < sums.size(); ++i) {
        // Brightness in whole grey levels, as the ranking was tuned on.
        out.brightness.push_back(float(std::nearbyint(double(sums[i]) / area)));
        out.busyness.push_back(float(double(gradients[i]) / area));
    }
    return out;
}

std::vector<int> rankedBy(const std::vector<float>& measure)
{
    std::vector<int> ranked(measure.size());
    std::iota(ranked.begin(), ranked.end(), 0);
    const float* m = measure.data();
    std::stable_sort(ranked.begin(), ranked.end(), [m](int a, int b) { return m[a] > m[b]; });
    return ranked;
}

} // namespace

TileSample evenTiles(const Image& image)
{
    const double aspect = double(image.width()) / double(image.height());
    const int across = std::clamp(int(std::lround(std::sqrt(kTiles * aspect))), 1, kTiles);
    const int down = std::max(1, kTiles / across);
    std::vector<Point> origins;
    for (int j = 0; j < down; ++j) {
        for (int i = 0; i < across; ++i) {
            origins.push_back({int((image.width() - kTile) * (i + 0.5) / across) / 16 * 16,
                               int((image.height() - kTile) * (j + 0.5) / down) / 16 * 16});
        }
    }
    return mosaicOf(image, origins, std::vector<double>(origins.size(), 1.0), across);
}

TileSample lookTiles(const Image& image)
{
    const int across = (image.width() - 2 * kTileMargin) / kTileCore;
    const int down = (image.height() - 2 * kTileMargin) / kTileCore;
    const int cells = across * down;
    const CoreMeasures measures = measuresOf(image, across, down);
    std::vector<Point> origins;
    std::vector<double> weights;
    std::vector<bool> taken(size_t(cells), false);
    auto take = [&](int cell, double weight) {
        taken[size_t(cell)] = true;
        origins.push_back(tileAt(cell % across, cell / across));
        weights.push_back(weight);
    };
    // Measured on a darkened camera photo, a moon on black and a normal photo
    // at 255 nits: where butteraugli's high norms look is first of all where
    // the picture is brightest (a flat grey there that JPEG shifts by a level
    // is the worst of a dark photo), then at the sharpest detail. Those few
    // places are scored for themselves.
    const std::vector<int> busiest = rankedBy(measures.busyness);
    for (int r = 0; r < std::min(cells, kBusiest); ++r) {
        take(busiest[size_t(r)], 1.0);
    }
    std::vector<int> brightest = rankedBy(measures.brightness);
    std::erase_if(brightest, [&](int cell) { return taken[size_t(cell)]; });
    const int first = std::min(int(brightest.size()), kBrightest);
    for (int r = 0; r < first; ++r) {
        take(brightest[size_t(r)], 1.0);
    }
    // The rest is sampled twice over, each sample standing for half of it:
    // by brightness, in strata whose bounds go as the square of their number
    // (narrow where the loss varies most from place to place and a stratum's
    // middle stands least well for it), and evenly over the grid. Either
    // alone missed by up to 12 % on those photos, each where the other did
    // not; together within 5 %.
    const std::vector<int> rest(brightest.begin() + first, brightest.end());
    const int restCount = int(rest.size());
    const int picks = std::min(restCount, (kTiles - int(origins.size())) / 2);
    int begin = 0;
    for (int s = 1; s <= picks; ++s) {
        const double share = double(s) / picks;
        const int end =
            std::min(restCount, std::max(begin + 1, int(std::lround(restCount * share * share))));
        take(rest[size_t((begin + end - 1) / 2)], 0.5 * (end - begin));
        begin = end;
    }
    std::vector<int> inGridOrder = rest;
    std::sort(inGridOrder.begin(), inGridOrder.end());
    for (int k = 0; k < picks; ++k) {
        take(inGridOrder[size_t((k + 0.5) * restCount / picks)], 0.5 * restCount / picks);
    }
    // Nearly square and without gaps where it can be: the mosaic's shape is
    // nothing to the measure, its gaps cost time.
    const int count = int(origins.size());
    int mosaicAcross = int(std::ceil(std::sqrt(double(count))));
    for (int a = mosaicAcross; a <= 2 * mosaicAcross; ++a) {
        if (count % a == 0) {
            mosaicAcross = a;
            break;
        }
    }
    return mosaicOf(image, origins, weights, mosaicAcross);
}

} // namespace kalvio::engine::look
