// SPDX-License-Identifier: GPL-3.0-or-later
// The step each plane's block averages are quantized with, chosen for the
// picture's flat areas.
//
// Where a large area has one colour, every block there rounds its average the
// same way: a step that happens to fall badly on that colour shifts the whole
// area by up to half a step, which the look measure sees far more than the
// same error scattered over busy blocks. On a camera photo with a clear sky
// the look jumped by a fifth between neighbouring strengths, and back, as the
// colour planes' step went from 6 to 7 to 8, so the search could not land
// near its target. Each step is therefore chosen within one of the
// strength's own by how far it moves the flat blocks' averages.
//
// Threads: a value; const use from any thread.
#pragma once

#include "engine/Image.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kalvio::engine::look
{

class FlatBlocks
{
public:
    // The averages (as the transform's DC coefficients) of the blocks of
    // `image` (3 channels, blue first) that are flat in their own plane: luma
    // in 8 x 8 blocks, the colour differences in 8 x 8 blocks and in 16 x 16
    // areas (colour at half resolution); only those within `regions` when
    // there are any (the scored parts of a sample). Throws std::bad_alloc.
    static FlatBlocks of(const Image& image, const std::vector<Rect>& regions = {});

    // The DC steps of Y, Cb and Cr for tables whose own are `steps`: each
    // the table's, or one finer or coarser where that rounds the flat blocks'
    // averages clearly closer. `fullColour`: colour blocks at full resolution.
    std::array<uint16_t, 3> dcSteps(const std::array<uint16_t, 3>& steps, bool fullColour) const;

private:
    // A flat block's DC and how much its rounding error counts.
    struct Flat {
        float dc;
        float weight;
    };
    std::vector<Flat> mLuma;
    std::array<std::vector<Flat>, 2> mColourFull;
    std::array<std::vector<Flat>, 2> mColourHalf;
};

} // namespace kalvio::engine::look
