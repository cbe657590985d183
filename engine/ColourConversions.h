// SPDX-License-Identifier: GPL-3.0-or-later
// The 8-bit colour conversions the filter and the look search use, in the
// fixed-point arithmetic the filter's results were tuned on: BT.601 weights
// in units of 2^-14 (2^-15 for grey), rounded half up.
#pragma once

#include "engine/Image.h"

namespace kalvio::engine
{

// In place, 3 channels: samples (a, b, c) taken as red, green, blue become
// luma, red difference, blue difference (Y, Cr, Cb), each plus 128 and
// clamped.
void toYCrCb(Image& image);
// The inverse of `toYCrCb`, in place: (Y, Cr, Cb) become (red, green, blue)
// in the order `toYCrCb` read them.
void fromYCrCb(Image& image);
// In place, 3 or 4 channels: the first and third sample of every pixel trade
// places (blue-first to red-first and back); alpha stays.
void swapRedAndBlue(Image& image);
// Luma of a blue-first 3-channel image, one channel.
Image greyOf(const Image& image);

} // namespace kalvio::engine
