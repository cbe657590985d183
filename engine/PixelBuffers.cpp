// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/PixelBuffers.h"

#include "engine/ColourConversions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kalvio::engine
{
namespace
{

// Nearest, ties to even, then clamped to 0..255.
uint8_t toSample(double v)
{
    return uint8_t(std::clamp(std::lrint(v), 0L, 255L));
}

} // namespace

bool rgba8ToBgra(Image& out, unsigned char* buffer, long long bufferSize, int width, int height)
{
    // Two negative sizes multiply to a positive one, so the signs are tested on their own: -2 x -2
    // x 4 would otherwise match a 16-byte buffer.
    if (width < 0 || height < 0 || bufferSize != static_cast<long long>(width) * height * 4) {
        return false;
    }
    out = Image::view(buffer, width, height, 4, std::ptrdiff_t(width) * 4);
    swapRedAndBlue(out);
    return true;
}

bool yv12ToBgr(Image& out, const unsigned char* buffer, long long bufferSize, int width, int height)
{
    const long long ySize = static_cast<long long>(width) * height;
    // A 4 x 2 picture has 8 luma bytes and 2 in each chroma plane, 12 in all: luma at 0..7, the
    // first chroma plane at 8..9, the second at 10..11.
    const long long uSize = ySize / 4;
    if (width < 0 || height < 0 || bufferSize != ySize + uSize * 2) {
        return false;
    }
    out = Image(width, height, 3);
    uint8_t* pixels = out.data();
    for (long long i = 0; i < uSize; ++i) {
        const double u = static_cast<double>(buffer[ySize + i]) - 128.0;
        const double v = static_cast<double>(buffer[ySize + uSize + i]) - 128.0;
        for (long long j = 0; j < 4; ++j) {
            // Counts pixels across row ends: in a picture 6 wide, i = 1 covers the last two pixels
            // of row 0 and the first two of row 1. The writes through `pixels` therefore need the
            // new image's rows to lie without gaps.
            const long long p = 4 * i + j;
            const double y = buffer[p];
            uint8_t* px = pixels + 3 * p;
            // Sums can leave the byte range: y = 200 with u = 100 gives 377.2, stored as 255.
            px[0] = toSample(y + 1.772 * u);
            px[1] = toSample((y + (-0.344) * u) + (-0.714) * v);
            px[2] = toSample(y + 1.402 * v);
        }
    }
    return true;
}

bool imageToRgba8(unsigned char* buffer, long long bufferSize, const Image& image)
{
    const long long width = image.width(), height = image.height();
    if (image.channels() == 3) {
        // In 64 bits: the int product overflows from about 23,000 x 23,000
        // pixels and would let a short buffer through.
        if (bufferSize < height * width * 4) {
            return false;
        }
        for (int y = 0; y < image.height(); ++y) {
            const uint8_t* p = image.row(y);
            unsigned char* out = buffer + y * width * 4;
            for (int x = 0; x < image.width(); ++x, p += 3, out += 4) {
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
                out[3] = 255;
            }
        }
        return true;
    }
    // Any other channel count is copied with its bytes in the image's own order, with no swap and
    // no alpha added.
    const long long rowBytes = width * image.channels();
    if (bufferSize < height * rowBytes) {
        return false;
    }
    for (int y = 0; y < image.height(); ++y) {
        // Row by row, because the buffer is packed while the image's rows may lie further apart.
        std::memcpy(buffer + y * rowBytes, image.row(y), size_t(rowBytes));
    }
    return true;
}

} // namespace kalvio::engine
