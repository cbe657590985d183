// SPDX-License-Identifier: GPL-3.0-or-later
// How far a picture looks from another, with libjxl's butteraugli: 0 is the
// same, about 1 the point where a careful viewer begins to see a difference.
//
// Threads: an object is used by one thread at a time; separate objects may run
// at once.
#pragma once

#include "engine/Image.h"

#include <optional>
#include <vector>

struct JxlButteraugliApiStruct;

namespace kalvio::engine
{

// The display Kalvio's looks are for: white at 255 nits, libjxl's own setting
// (its butteraugli_main tool and most published figures use 80).
constexpr double kLookDisplayNits = 255.0;

struct ButteraugliScore {
    double norm3 = 0; // the 3-norm over the picture: the look of the whole
    double max = 0;   // the worst place
};

class ButteraugliScorer
{
public:
    // `threads` 0: none of its own, the calling thread does the work.
    // `displayNits`: the brightness of white on the display the pictures are
    // seen on; a dimmer display hides more (at 80 nits the same pair scores
    // about 0.7 of what it scores at 255).
    explicit ButteraugliScorer(int threads = 0, double displayNits = kLookDisplayNits);
    ~ButteraugliScorer();
    ButteraugliScorer(const ButteraugliScorer&) = delete;
    ButteraugliScorer& operator=(const ButteraugliScorer&) = delete;

    // Both 3 channels, blue first, of one size; sRGB. Nothing when they differ in
    // size or type, or libjxl fails.
    std::optional<ButteraugliScore> score(const Image& reference, const Image& distorted) const;
    // The same, counting only the pixels inside `regions` (within the
    // picture), as libjxl counts the whole picture: its 3-norm is the mean of
    // the 3-, 6- and 12-norms of the distance map. A region's pixels count
    // `weights[i]` times each (all once when `weights` is empty): a region
    // standing for several alike.
    std::optional<ButteraugliScore> score(const Image& reference, const Image& distorted,
                                          const std::vector<Rect>& regions,
                                          const std::vector<double>& weights = {}) const;

private:
    void* mRunner = nullptr;
    JxlButteraugliApiStruct* mApi = nullptr;
};

} // namespace kalvio::engine
