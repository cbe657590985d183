// SPDX-License-Identifier: GPL-3.0-or-later
// Shrinking photos to a longest-edge or megapixel limit: the size to aim for,
// and a resampler that filters in linear light so fine detail keeps its
// brightness and does not alias.
#pragma once

#include "engine/Image.h"
#include "engine/Parallel.h"

#include <cstdint>

namespace kalvio::engine
{

// The largest size with `source`'s aspect ratio (the shorter side rounded to
// nearest, each side at least 1) whose longer side is at most `maxEdge` and
// whose area is at most `maxMegapixels` million pixels; a limit of 0 or less
// is no limit. Never larger than `source`, which comes back unchanged when it
// fits (or is empty). A pixel limit below one pixel still gives 1 x 1.
Size fittedSize(Size source, int maxEdge, double maxMegapixels);

// Resamples packed RGBA8888 rows (4 bytes a pixel, no padding) of `src` into
// `dst`, both premultiplied sRGB. Colour is filtered in linear light, alpha
// as it is, with a Lanczos-3 kernel widened by the shrink factor; samples
// past the edges are left out rather than repeated. Any sizes of at least
// 1 x 1 are accepted (enlarging too, though the filter is made for
// shrinking). Returns false, touching nothing, for a null buffer or a size
// below 1, and false when the working memory cannot be had.
//
// Output rows are split into up to 8 bands, run as the parts of `runner` (the
// calling thread when it is empty); the result does not depend on which
// runner runs them or how. Working memory is, per band, one source row and a
// window of the rows the vertical filter spans (6 x srcHeight / dstHeight + 2
// of them), each of dstWidth pixels, at 16 bytes a pixel: when the aspect
// ratio is kept, about 125 x srcWidth bytes a band whatever the factor
// (6 MB in all for 6000 x 4000 to 2560 x 1707).
bool resampleRgba8(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth,
                   int dstHeight, const ParallelRunner& runner = runOnCallingThread);

namespace resample
{
// The loops that do the filtering: the fastest this processor has, which
// resampleRgba8 uses, or the portable ones, which every build has (there for
// the tests, so that both are run). They agree up to float rounding.
enum class Loops { Fastest, Portable };

bool resampleRgba8With(Loops loops, const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst,
                       int dstWidth, int dstHeight, const ParallelRunner& runner);
} // namespace resample

} // namespace kalvio::engine
