// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Image.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kalvio::engine
{
namespace
{

// Rows start on cache lines for the vector kernels' loads.
constexpr std::align_val_t kAlignment{64};

// Storage from the aligned operator new[] must go back through the aligned operator delete[]; the
// default delete[] of shared_ptr would be undefined behaviour here.
struct AlignedDelete {
    void operator()(uint8_t* p) const { ::operator delete[](p, kAlignment); }
};

} // namespace

Image::Image(int width, int height, int channels)
{
    if (width < 0 || height < 0 || channels < 1 || channels > 4) {
        throw std::bad_alloc();
    }
    // Widened before multiplying: 40000 x 30000 x 3 is 3.6 billion, more than a 32-bit int holds.
    const size_t bytes = size_t(width) * size_t(height) * size_t(channels);
    auto* pixels = static_cast<uint8_t*>(::operator new[](std::max<size_t>(bytes, 1), kAlignment));
    mOwner = std::shared_ptr<uint8_t[]>(pixels, AlignedDelete());
    mData = pixels;
    mWidth = width;
    mHeight = height;
    mChannels = channels;
    mStride = std::ptrdiff_t(width) * channels;
}

Image Image::view(uint8_t* pixels, int width, int height, int channels, std::ptrdiff_t stride)
{
    Image image;
    image.mData = pixels;
    image.mWidth = width;
    image.mHeight = height;
    image.mChannels = channels;
    image.mStride = stride;
    return image;
}

Image Image::region(const Rect& r) const
{
    // The copy shares mOwner, so a region of an owning image keeps the whole allocation alive, and
    // it keeps the full picture's stride. With stride 300 and 3 channels, x 10 and y 2 start 2 *
    // 300 + 10 * 3 = 630 bytes in.
    Image part = *this;
    part.mData = mData + r.y * mStride + std::ptrdiff_t(r.x) * mChannels;
    part.mWidth = r.width;
    part.mHeight = r.height;
    return part;
}

Image Image::clone() const
{
    Image copy(mWidth, mHeight, mChannels);
    copyTo(copy);
    return copy;
}

void Image::fill(uint8_t value)
{
    // Goes row by row, so that row padding, or a region's neighbours, stay untouched.
    const size_t rowBytes = size_t(mWidth) * size_t(mChannels);
    for (int y = 0; y < mHeight; ++y) {
        std::memset(row(y), value, rowBytes);
    }
}

void Image::copyTo(Image& target) const
{
    const size_t rowBytes = size_t(mWidth) * size_t(mChannels);
    for (int y = 0; y < mHeight; ++y) {
        std::memcpy(target.row(y), row(y), rowBytes);
    }
}

} // namespace kalvio::engine
