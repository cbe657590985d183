// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's picture: 8-bit samples, interleaved, in rows that may be padded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kalvio::engine
{

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    Size size() const { return {width, height}; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// 1, 3 or 4 samples per pixel; three are blue, green, red and four add alpha
// (the order libjpeg is given and returns them in). A plain value whose copies
// share the pixels, as views of one picture: `clone()` makes an independent
// copy. The pixels are either the image's own (freed with the last copy) or
// memory of the caller's (`view`), which must outlive every copy.
//
// Threads: copies may be used on different threads; writing pixels that
// another thread reads is the caller's to order.
class Image
{
public:
    Image() = default;
    // Uninitialised pixels in packed rows. Throws std::bad_alloc.
    Image(int width, int height, int channels);
    // The caller's pixels, not copied.
    static Image view(uint8_t* pixels, int width, int height, int channels, std::ptrdiff_t stride);

    int width() const { return mWidth; }
    int height() const { return mHeight; }
    int channels() const { return mChannels; }
    Size size() const { return {mWidth, mHeight}; }
    std::int64_t pixelCount() const { return std::int64_t(mWidth) * mHeight; }
    std::ptrdiff_t stride() const { return mStride; }
    bool empty() const { return mData == nullptr || mWidth == 0 || mHeight == 0; }
    // Whether the pixels are the image's own rather than a view's.
    bool ownsPixels() const { return mOwner != nullptr; }

    uint8_t* row(int y) { return mData + y * mStride; }
    const uint8_t* row(int y) const { return mData + y * mStride; }
    uint8_t* data() { return mData; }
    const uint8_t* data() const { return mData; }

    // The pixels within `r` (inside the image), shared with this image.
    Image region(const Rect& r) const;
    // A copy in packed rows of pixels of its own.
    Image clone() const;
    // Sets every sample to `value`.
    void fill(uint8_t value);
    // Copies the pixels into `target`, of the same size and channels.
    void copyTo(Image& target) const;

private:
    std::shared_ptr<uint8_t[]> mOwner;
    uint8_t* mData = nullptr;
    int mWidth = 0;
    int mHeight = 0;
    int mChannels = 0;
    std::ptrdiff_t mStride = 0;
};

} // namespace kalvio::engine
