// SPDX-License-Identifier: GPL-3.0-or-later
// The search for the strength and colour layout that give the smallest
// encoding at a look.
#include "engine/LookEncoder.h"

#include "engine/Butteraugli.h"
#include "engine/look/FlatBlocks.h"
#include "engine/look/Quantization.h"
#include "engine/look/ScanScripts.h"
#include "engine/look/TileSample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace kalvio::engine
{
namespace
{

using look::kTile;
using look::TileSample;

// A sample of the picture predicts its look only so closely: the search on
// tiles aims this much below the target.
constexpr double kMosaicMargin = 0.92;

struct Probe {
    double strength = 0;
    double look = 0;
    std::vector<uint8_t> bytes;
};

// `settings` at `strength`, with the steps of the block averages chosen for
// the picture's flat areas.
LookSettings atStrength(LookSettings settings, double strength, const look::FlatBlocks& flat)
{
    settings.strength = strength;
    const std::array<std::array<uint16_t, 64>, 3> tables = look::tablesFor(strength);
    settings.dcSteps =
        flat.dcSteps({tables[0][0], tables[1][0], tables[2][0]}, settings.fullColour);
    return settings;
}

// A probe with at least `bytesToBeat` bytes loses whatever it looks like, so
// it is not scored: its look is infinite.
std::optional<Probe> probe(const ButteraugliScorer& scorer, const TileSample& picture,
                           const look::FlatBlocks& flat, const LookSettings& layout,
                           double strength, size_t bytesToBeat)
{
    const LookSettings settings = atStrength(layout, strength, flat);
    Probe p;
    p.strength = strength;
    if (!encodeLookJpeg(picture.picture, settings, p.bytes)) {
        return std::nullopt;
    }
    if (p.bytes.size() >= bytesToBeat) {
        p.look = std::numeric_limits<double>::infinity();
        return p;
    }
    Image decoded;
    if (!decodeJpeg(p.bytes, decoded)) {
        return std::nullopt;
    }
    const std::optional<ButteraugliScore> score =
        scorer.score(picture.picture, decoded, picture.cores, picture.weights);
    if (!score) {
        return std::nullopt;
    }
    p.look = score->norm3;
    return p;
}

// Whether a picture is searched on itself rather than on a sample of tiles:
// small enough to score whole, or too small for the tiles.
bool scoredWhole(const Image& image)
{
    return image.pixelCount() <= kMaxScoredPixels || image.width() < 4 * kTile ||
           image.height() < 4 * kTile;
}

// The colour layouts a search tries, half colour first: a grey picture has no
// colour to lay out; a colour one keeps its colour planes even where a sample
// of it is grey.
std::vector<LookSettings> layoutsOf(const Image& image)
{
    if (isGrey(image)) {
        return {LookSettings{}};
    }
    LookSettings half;
    half.keepColour = true;
    LookSettings full = half;
    full.fullColour = true;
    return {half, full};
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
std::optional<Probe> searchStrength(const ButteraugliScorer& scorer, const TileSample& picture,
                                    const look::FlatBlocks& flat, const LookSettings& settings,
                                    double goal, double start, int maxProbes, size_t bytesToBeat,
                                    int& probes)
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
        std::optional<Probe> p = probe(scorer, picture, flat, settings, strength, bytesToBeat);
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

std::optional<LookEncoding> encodeForLook(const Image& image, double target)
{
    if (image.empty() || image.channels() != 3 || !(target > 0)) {
        return std::nullopt;
    }
    const bool whole = scoredWhole(image);
    // A picture scored whole is a mosaic of one tile without margins.
    const TileSample picture = whole ? TileSample{image, {}, {}} : look::lookTiles(image);
    // Of the sample the search scores: its brightest places, where a flat
    // area's shift shows most, are in it.
    const look::FlatBlocks flat = look::FlatBlocks::of(picture.picture, picture.cores);
    // A sample of the picture predicts its look only so closely.
    const double goal = whole ? target : target * kMosaicMargin;
    // The batch renders the next photos meanwhile, but the search is most
    // of a photo's time: it may use every core.
    const ButteraugliScorer scorer(int(std::max(1u, std::thread::hardware_concurrency())));
    std::optional<Probe> chosen;
    LookSettings chosenSettings;
    LookEncoding out;
    for (const LookSettings& settings : layoutsOf(image)) {
        // Where the look is usually reached (it goes about with the strength
        // to the power 0.6); full colour reaches it at a coarser strength
        // than half colour. Starting there saves a probe or two.
        const double start =
            chosen ? std::min(chosen->strength * 1.3, kCoarsest)
                   : std::clamp(0.45 * std::pow(target, 1.0 / 0.6), kFinest, kCoarsest);
        std::optional<Probe> p = searchStrength(
            scorer, picture, flat, settings, goal, start, chosen ? kMaxSecondProbes : kMaxProbes,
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
    out.settings = atStrength(chosenSettings, chosen->strength, flat);
    out.look = chosen->look;
    out.wholePictureScored = whole;
    // The scans change the bytes, not the picture; a sample of tiles, being
    // made of the picture's own places, chooses them as well as the whole.
    std::vector<uint8_t> smallest;
    out.settings.scans = look::smallestScanScript(chosen->bytes, smallest);
    if (whole) {
        out.bytes = std::move(smallest);
    } else if (!encodeLookJpeg(image, out.settings, out.bytes)) {
        return std::nullopt;
    }
    return out;
}

namespace
{

// Bytes fall about as the strength to the power -0.8; the search corrects
// this guess with every probe.
constexpr double kBytesSlope = 0.8;
// A fit this close to the limit leaves too little to gain for another probe.
constexpr double kFullEnough = 0.95;

// The finest strength whose `bytesAt` is at most `limit`, by a secant search
// on log bytes against log strength within the bracket found so far; 0 when
// not even the coarsest fits, nothing when an encoding fails.
std::optional<double> finestFitting(const std::function<std::optional<double>(double)>& bytesAt,
                                    double limit, double start, int maxProbes)
{
    double fits = 0; // finest strength known to fit
    double over = 0; // coarsest strength known not to fit
    double slope = kBytesSlope;
    double lastStrength = 0;
    double lastBytes = 0;
    double strength = start;
    for (int i = 0; i < maxProbes; ++i) {
        const std::optional<double> bytes = bytesAt(strength);
        if (!bytes) {
            return std::nullopt;
        }
        if (lastStrength > 0 && std::fabs(std::log(strength / lastStrength)) > 1e-6 &&
            std::fabs(std::log(*bytes / lastBytes)) > 1e-6) {
            slope = std::clamp(-std::log(*bytes / lastBytes) / std::log(strength / lastStrength),
                               0.2, 3.0);
        }
        if (*bytes <= limit) {
            fits = fits > 0 ? std::min(fits, strength) : strength;
            if (*bytes >= limit * kFullEnough) {
                break;
            }
        } else {
            over = std::max(over, strength);
        }
        if (fits > 0 && over > 0 && fits / over < 1.02) {
            break;
        }
        lastStrength = strength;
        lastBytes = *bytes;
        // Aim between the limit and what counts as full enough.
        double next = strength * std::pow(*bytes / (limit * (1 + kFullEnough) / 2), 1.0 / slope);
        const double low = over > 0 ? over : kFinest;
        const double high = fits > 0 ? fits : kCoarsest;
        if (next <= low || next >= high) {
            next = std::sqrt(low * high);
        }
        next = std::clamp(next, kFinest, kCoarsest);
        if (std::fabs(std::log(next / strength)) < 1e-9) {
            break; // the coarsest, and it does not fit
        }
        strength = next;
    }
    if (fits == 0 && over < kCoarsest) {
        const std::optional<double> bytes = bytesAt(kCoarsest);
        if (!bytes) {
            return std::nullopt;
        }
        return *bytes <= limit ? kCoarsest : 0;
    }
    return fits;
}

// Strengths this close together give about the same bytes.
constexpr double kTightBracket = 1.01;

// The strength between `over` (whose bytes, `overBytes`, exceed the limit) and
// `within` (whose bytes fit) where bytes would be `aim`, bytes going as a
// power of the strength between the two; never at either end, so that the
// bracket shrinks with every encoding.
double bracketed(double over, double overBytes, double within, double withinBytes, double aim)
{
    const double slope = std::log(overBytes / withinBytes) / std::log(within / over);
    const double guess =
        slope > 0 ? over * std::pow(overBytes / aim, 1.0 / slope) : std::sqrt(over * within);
    const double margin = std::pow(within / over, 0.1);
    return std::clamp(guess, over * margin, within / margin);
}

} // namespace

std::optional<LookEncoding> encodeForSize(const Image& image, size_t maxBytes,
                                          size_t* coarsestBytes)
{
    if (coarsestBytes != nullptr) {
        *coarsestBytes = 0;
    }
    if (image.empty() || image.channels() != 3 || maxBytes == 0) {
        return std::nullopt;
    }
    const bool whole = scoredWhole(image);
    const TileSample sample = whole ? TileSample{image, {}, {}} : look::lookTiles(image);
    const look::FlatBlocks flat = look::FlatBlocks::of(sample.picture, sample.cores);
    const double areaRatio =
        double(image.pixelCount()) / double(std::max<int64_t>(1, sample.picture.pixelCount()));
    const ButteraugliScorer scorer(int(std::max(1u, std::thread::hardware_concurrency())));
    const auto limit = double(maxBytes);

    std::optional<Probe> chosen; // its look is on the sample, its bytes the whole picture's
    LookSettings chosenSettings;
    LookEncoding out;
    size_t coarsest = SIZE_MAX;
    for (const LookSettings& colourLayout : layoutsOf(image)) {
        // Bytes are counted in the scans that write the picture smallest, as
        // the file will be written: chosen once, on the sample. (Chosen at the
        // end, they took 5 to 10 % off a file that had just been fitted.)
        LookSettings settings = colourLayout;
        {
            std::vector<uint8_t> first;
            std::vector<uint8_t> smallest;
            ++out.probes;
            if (!encodeLookJpeg(sample.picture, atStrength(settings, 1.0, flat), first)) {
                return std::nullopt;
            }
            settings.scans = look::smallestScanScript(first, smallest);
        }
        std::map<double, double> sampleBytes;
        auto bytesOfSample = [&](double strength) -> std::optional<double> {
            if (const auto known = sampleBytes.find(strength); known != sampleBytes.end()) {
                return known->second;
            }
            const LookSettings at = atStrength(settings, strength, flat);
            std::vector<uint8_t> bytes;
            ++out.probes;
            if (!encodeLookJpeg(sample.picture, at, bytes)) {
                return std::nullopt;
            }
            return sampleBytes[strength] = double(bytes.size());
        };
        // The whole picture's bytes are predicted from the sample's, the
        // prediction corrected by each encoding of the whole picture.
        double correction = 1;
        std::optional<Probe> fit;
        size_t layoutCoarsest = SIZE_MAX; // its bytes, when even the coarsest does not fit
        double start = chosen ? std::min(chosen->strength * 1.3, kCoarsest) : 1.0;
        auto encodeWhole = [&](double strength) -> std::optional<Probe> {
            Probe candidate;
            candidate.strength = strength;
            const LookSettings at = atStrength(settings, strength, flat);
            ++out.probes;
            if (!encodeLookJpeg(image, at, candidate.bytes)) {
                return std::nullopt;
            }
            return candidate;
        };
        // The whole picture's encoding nearest above the limit. Once the limit
        // lies between two of them, the whole picture's own bytes lead: the
        // sample's, corrected by one ratio, overshot to and fro on a 22 MP
        // photo and settled at 70 % of the limit, since the ratio itself
        // changes with the strength.
        double overStrength = 0;
        double overBytes = 0;
        for (int round = 0; round < 4; ++round) {
            if (fit && overStrength > 0 && fit->strength / overStrength < kTightBracket) {
                break;
            }
            const std::optional<double> strength =
                fit && overStrength > 0
                    ? std::optional(bracketed(overStrength, overBytes, fit->strength,
                                              double(fit->bytes.size()),
                                              limit * (1 + kFullEnough * kFullEnough) / 2))
                    : finestFitting(
                          [&](double s) -> std::optional<double> {
                              const std::optional<double> b = bytesOfSample(s);
                              return b ? std::optional(*b * areaRatio * correction) : std::nullopt;
                          },
                          limit, start, 8);
            if (!strength) {
                return std::nullopt;
            }
            const double tried = *strength > 0 ? *strength : kCoarsest;
            std::optional<Probe> candidate = encodeWhole(tried);
            if (!candidate) {
                return std::nullopt;
            }
            const auto bytes = double(candidate->bytes.size());
            if (bytes <= limit) {
                if (!fit || tried < fit->strength) {
                    fit = std::move(candidate);
                }
                if (whole || bytes >= limit * kFullEnough * kFullEnough) {
                    break;
                }
            } else if (whole || tried >= kCoarsest) {
                layoutCoarsest = candidate->bytes.size();
                break;
            } else if (tried > overStrength) {
                overStrength = tried;
                overBytes = bytes;
            }
            correction = bytes / (*bytesOfSample(tried) * areaRatio);
            start = tried;
        }
        if (!fit && layoutCoarsest == SIZE_MAX) {
            // The rounds ran out above the limit: the coarsest decides.
            std::optional<Probe> candidate = encodeWhole(kCoarsest);
            if (!candidate) {
                return std::nullopt;
            }
            if (double(candidate->bytes.size()) <= limit) {
                fit = std::move(candidate);
            } else {
                layoutCoarsest = candidate->bytes.size();
            }
        }
        coarsest = std::min(coarsest, layoutCoarsest);
        if (!fit) {
            continue;
        }
        // How it looks, on the sample the look encoder scores.
        std::optional<Probe> scored =
            probe(scorer, sample, flat, settings, fit->strength, SIZE_MAX);
        if (!scored) {
            return std::nullopt;
        }
        fit->look = scored->look;
        if (!chosen || fit->look < chosen->look) {
            chosen = std::move(fit);
            chosenSettings = settings;
        }
    }
    if (!chosen) {
        if (coarsestBytes != nullptr) {
            *coarsestBytes = coarsest == SIZE_MAX ? 0 : coarsest;
        }
        return std::nullopt;
    }
    out.settings = atStrength(chosenSettings, chosen->strength, flat);
    out.look = chosen->look;
    out.wholePictureScored = whole;
    out.bytes = std::move(chosen->bytes);
    // Fewer bytes for the same picture: the scans the sample writes smallest
    // at the strength found, which may differ from those chosen before the
    // fitting (the whole picture, when small, tries them all).
    std::vector<uint8_t> sampleBytes;
    std::vector<uint8_t> smallest;
    if (whole) {
        out.settings.scans = look::smallestScanScript(out.bytes, smallest);
        out.bytes.swap(smallest);
    } else if (encodeLookJpeg(sample.picture, out.settings, sampleBytes)) {
        const int scans = look::smallestScanScript(sampleBytes, smallest);
        if (scans != 0 && look::rewriteWithScans(out.bytes, scans, smallest) &&
            smallest.size() < out.bytes.size()) {
            out.settings.scans = scans;
            out.bytes.swap(smallest);
        }
    }
    return out;
}

} // namespace kalvio::engine
