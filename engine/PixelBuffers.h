// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions between client pixel buffers and the engine's images.
// No shared state; callable from any thread. A buffer whose size does not
// match its dimensions is refused (false, nothing touched): reading or writing
// past it is never an option.
#pragma once

#include "engine/Image.h"

namespace kalvio::engine
{

// Views a packed RGBA8 buffer (rows of exactly width * 4 bytes, no padding) as
// a four-channel image without copying and swaps it in place to blue, green,
// red, alpha. The buffer must outlive every copy of `out`.
// False unless bufferSize == width * height * 4.
bool rgba8ToBgra(Image& out, unsigned char* buffer, long long bufferSize, int width, int height);

// Builds a new three-channel image (blue, green, red) from a planar buffer of
// w*h luma bytes followed by two chroma planes of w*h/4 bytes (Cb, then Cr). One
// chroma sample covers four consecutive luma samples in row-major order.
// False unless bufferSize == w*h + 2 * (w*h/4).
bool yv12ToBgr(Image& out, const unsigned char* buffer, long long bufferSize, int width,
               int height);

// Copies the image's pixels into `buffer` as packed bytes. A three-channel
// image (blue first) is written as red, green, blue, alpha (alpha 255).
// False when `buffer` is too small for them.
bool imageToRgba8(unsigned char* buffer, long long bufferSize, const Image& image);

} // namespace kalvio::engine
