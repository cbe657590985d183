// SPDX-License-Identifier: GPL-3.0-or-later
// Colour at half resolution made for what a decoder's upsampling brings back,
// and luma that keeps each pixel's brightness with the colour a decoder gets.
// Both work on one band of a Workspace at a time.
#pragma once

#include "engine/look/Workspace.h"

namespace kalvio::engine::look
{

// One colour plane of a band at half resolution. Plain 2x2 averages come
// back from a decoder's upsampling blurred a second time, which bleeds colour
// across edges; so each average is corrected once by the mean error the
// upsampling leaves in its 2x2 samples. `full` holds the band's rows with
// kHalo rows either side. `out` gets the band's 8 rows and, around them, the
// plain averages of the rows next to the band.
void halveColour(const float* full, int paddedWidth, Workspace& work, float* out);

// Moves each luma sample of the band so that the pixel a decoder makes, with
// the colour it gets back, keeps the source pixel's brightness.
// `cbHalf` and `crHalf`: the colour a decoder gets, the band's rows and one
// either side.
void sharpenLuma(Workspace& work, const float* cbHalf, const float* crHalf);

} // namespace kalvio::engine::look
