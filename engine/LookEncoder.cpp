// SPDX-License-Identifier: GPL-3.0-or-later
// The search for the strength and colour layout that give the smallest
// encoding at a look.
#include "engine/LookEncoder.h"

#include "engine/Butteraugli.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace kalvio::engine
{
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
