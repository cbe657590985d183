// SPDX-License-Identifier: GPL-3.0-or-later
// The tiles a large picture is searched on in place of the whole: scoring a
// 24 MP photo at every probe would take most of a minute.
//
// Threads: stateless.
#pragma once

#include "engine/Image.h"

#include <vector>

namespace kalvio::engine::look
{

// Whole MCUs of either layout, so each tile's blocks are the very blocks of
// the picture. Only a tile's core is scored; its margin gives the measure the
// surroundings it looks at, so the seams between tiles count for nothing.
inline constexpr int kTileCore = 96;
inline constexpr int kTileMargin = 16;
inline constexpr int kTile = kTileCore + 2 * kTileMargin;
inline constexpr int kTiles = 32;

// Tiles side by side in one smaller picture. A picture scored whole is a
// sample of itself, without cores.
struct TileSample {
    Image picture;
    std::vector<Rect> cores;     // the scored parts
    std::vector<double> weights; // how many cores' worth of the picture each stands for
};

// Tiles spread evenly over `image` (CV_8UC3, at least 4 tiles each way), each
// standing for its share of the picture: its bytes predict the picture's.
TileSample evenTiles(const Image& image);

// Tiles that stand for the picture's look. The 3-norm butteraugli reports is
// a mean of 3-, 6- and 12-norms, so a picture's few worst places weigh as
// much as all the rest: a bright moon on black sky, 1 % of the frame, which
// an even spread of tiles misses, decides it. The busiest and the brightest
// places are all scored; the rest both in brightness strata and evenly, each
// tile weighted by the share of the picture it stands for.
TileSample lookTiles(const Image& image);

} // namespace kalvio::engine::look
