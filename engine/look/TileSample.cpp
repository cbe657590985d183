// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/look/TileSample.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <opencv2/imgproc.hpp>

namespace kalvio::engine::look
{
namespace
{

// Scored for themselves, standing for no other place.
constexpr int kBusiest = 4;
constexpr int kBrightest = 8;

// Places of the picture, as tiles on a grid of cores: the tile at (i, j) has
// its core at kTileMargin + kTileCore * (i, j), and starts on a whole MCU.
cv::Rect tileAt(int i, int j)
{
    return {i * kTileCore, j * kTileCore, kTile, kTile};
}

TileSample mosaicOf(const cv::Mat& image, const std::vector<cv::Point>& origins,
                    const std::vector<double>& weights, int across)
{
    const int count = int(origins.size());
    const int down = (count + across - 1) / across;
    TileSample sample;
    sample.picture.create(down * kTile, across * kTile, CV_8UC3);
    // Rows the tiles leave unfilled are scored by no one; black costs no bytes.
    sample.picture.setTo(cv::Scalar::all(0));
    for (int n = 0; n < count; ++n) {
        const cv::Rect place((n % across) * kTile, (n / across) * kTile, kTile, kTile);
        image(cv::Rect(origins[size_t(n)], cv::Size(kTile, kTile))).copyTo(sample.picture(place));
        sample.cores.emplace_back(place.x + kTileMargin, place.y + kTileMargin, kTileCore,
                                  kTileCore);
    }
    sample.weights = weights;
    return sample;
}

// Each core's mean brightness and how busy it is (the mean size of its
// brightness's gradient), on the grid of cores.
struct CoreMeasures {
    cv::Mat brightness;
    cv::Mat busyness;
};

CoreMeasures measuresOf(const cv::Mat& image, int across, int down)
{
    const cv::Rect covered(kTileMargin, kTileMargin, across * kTileCore, down * kTileCore);
    cv::Mat grey;
    cv::cvtColor(image(covered), grey, cv::COLOR_BGR2GRAY);
    cv::Mat dx, dy;
    cv::Sobel(grey, dx, CV_16S, 1, 0);
    cv::Sobel(grey, dy, CV_16S, 0, 1);
    cv::Mat magnitude;
    cv::add(cv::abs(dx), cv::abs(dy), magnitude, cv::noArray(), CV_32F);
    CoreMeasures out;
    cv::resize(grey, out.brightness, cv::Size(across, down), 0, 0, cv::INTER_AREA);
    out.brightness.convertTo(out.brightness, CV_32F);
    cv::resize(magnitude, out.busyness, cv::Size(across, down), 0, 0, cv::INTER_AREA);
    return out;
}

// Cells (row-major on the grid) from the largest `measure` down; ties keep the
// grid's order, so the picks spread over a flat sky.
std::vector<int> rankedBy(const cv::Mat& measure)
{
    std::vector<int> ranked(measure.total());
    std::iota(ranked.begin(), ranked.end(), 0);
    const auto* m = measure.ptr<float>();
    std::stable_sort(ranked.begin(), ranked.end(), [m](int a, int b) { return m[a] > m[b]; });
    return ranked;
}

} // namespace

TileSample evenTiles(const cv::Mat& image)
{
    const double aspect = double(image.cols) / double(image.rows);
    const int across = std::clamp(int(std::lround(std::sqrt(kTiles * aspect))), 1, kTiles);
    const int down = std::max(1, kTiles / across);
    std::vector<cv::Point> origins;
    for (int j = 0; j < down; ++j) {
        for (int i = 0; i < across; ++i) {
            origins.emplace_back(int((image.cols - kTile) * (i + 0.5) / across) / 16 * 16,
                                 int((image.rows - kTile) * (j + 0.5) / down) / 16 * 16);
        }
    }
    return mosaicOf(image, origins, std::vector<double>(origins.size(), 1.0), across);
}

TileSample lookTiles(const cv::Mat& image)
{
    const int across = (image.cols - 2 * kTileMargin) / kTileCore;
    const int down = (image.rows - 2 * kTileMargin) / kTileCore;
    const int cells = across * down;
    const CoreMeasures measures = measuresOf(image, across, down);
    std::vector<cv::Point> origins;
    std::vector<double> weights;
    std::vector<bool> taken(size_t(cells), false);
    auto take = [&](int cell, double weight) {
        taken[size_t(cell)] = true;
        origins.push_back(tileAt(cell % across, cell / across).tl());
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
