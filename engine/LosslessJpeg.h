// SPDX-License-Identifier: GPL-3.0-or-later
// A JPEG written again from its own quantized coefficients: smaller (Huffman
// tables made for this picture, progressive scans) and decoding to the very
// same pixels, or turned upright by moving whole blocks, which is as exact.
//
// Threads: stateless; separate calls may run at once.
#pragma once

#include "engine/Result.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kalvio::engine
{

struct LosslessJpeg {
    std::vector<uint8_t> bytes; // a whole JPEG file
    int width = 0;              // of the picture in `bytes`, after any turn
    int height = 0;
    // The pixels in `bytes` are the way up to show them: an orientation tag
    // that goes with them must say 1. False when the orientation asked for
    // could not be applied exactly (or was not one of 1..8): the picture is
    // then stored as the source stores it, and the source's tag still
    // applies.
    bool upright = false;
};

// Sources with more pixels than this are refused, as the decoder refuses
// them: a header that claims more is more likely a decompression bomb than a
// photo.
inline constexpr int64_t kMaxLosslessPixels = 200'000'000;

// `data` is a whole JPEG file and `orientation` its EXIF orientation (1..8),
// which is applied by moving blocks when the picture's size allows it exactly
// (an edge that moves must be whole MCUs; nothing is trimmed). Any other
// orientation is left as it is, with `upright` false.
//
// The file holds the source's ICC profile, and a JFIF or Adobe marker as its
// colour space needs; every other marker of the source (EXIF, XMP, comments)
// is left out. It is never larger than libjpeg's standard progressive copy
// with optimized Huffman tables plus the profile.
//
// Refused (Error::Code::Unreadable), with libjpeg's words as the reason, for
// anything libjpeg cannot read, and also for damage it would get past with a
// warning (a short file, corrupt entropy data): a copy of a damaged picture
// is not a lossless copy. Also refused: more than kMaxLosslessPixels pixels,
// more progressive scans than an encoder writes. Should libjpeg fail to
// write the copy (out of memory), Error::Code::NotWritten.
Result<LosslessJpeg> transcodeLossless(const uint8_t* data, size_t size, int orientation);

} // namespace kalvio::engine
