// SPDX-License-Identifier: GPL-3.0-or-later
// "Same look, smallest file": the smallest JPEG of a picture whose butteraugli
// 3-norm against the picture stays at a target.
//
// The coefficients are computed and quantized here (an exact floating-point
// transform; the standard's tables reshaped for butteraugli, at a strength
// searched for the target; faint detail that texture hides dropped; each
// block's levels weighed against the bits they cost; colour at half
// resolution corrected for the decoder's upsampling, with luma keeping each
// pixel's brightness with the colour a decoder gets back, or at full
// resolution, whichever is smaller; a grey picture as luma alone; the steps
// of the block averages chosen for the picture's flat areas);
// libjpeg writes them with optimized Huffman tables in the progressive scans
// that write the picture smallest.
//
// Threads: stateless; separate calls may run at once.
#pragma once

#include "engine/Image.h"
#include "engine/LookTarget.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kalvio::engine
{

// How one encoding quantizes.
struct LookSettings {
    double strength = 1.0;   // multiplies the tables: larger is coarser
    bool fullColour = false; // colour at full resolution (4:4:4) instead of 4:2:0
    int scans = 0;           // the progressive scan script (look/ScanScripts.h)
    // Colour planes even for a grey picture: a sample of a photo that has its
    // colour elsewhere is encoded as the photo will be.
    bool keepColour = false;
    // The steps of the block averages of Y, Cb and Cr; 0 takes the
    // strength's own (look/FlatBlocks.h chooses them for a picture).
    std::array<uint16_t, 3> dcSteps{};
};

// Encodes `image` (3 channels, blue first) with `settings`. False, with `bytes`
// empty, when the image is empty or of another type, or libjpeg fails.
bool encodeLookJpeg(const Image& image, const LookSettings& settings, std::vector<uint8_t>& bytes);

// Whether every pixel of `image` (3 channels) is grey: such a picture is
// encoded as luma alone, one component, whatever its settings' colour layout,
// unless they keep its colour.
bool isGrey(const Image& image);

// Decodes a JPEG in memory to 3 channels, blue first, as a viewer would
// (libjpeg's accurate integer transform, smooth upsampling). False on any
// error, and for damaged data libjpeg would get past.
bool decodeJpeg(const std::vector<uint8_t>& bytes, Image& image);

struct LookEncoding {
    std::vector<uint8_t> bytes;
    LookSettings settings;
    // The butteraugli 3-norm found: of the whole picture decoded when
    // `wholePictureScored`, else of the sample of tiles the search scored.
    double look = 0;
    bool wholePictureScored = false;
    // Encodings the search made; one with too many bytes to win is not scored.
    int probes = 0;
};

// The smallest encoding the search finds whose look is at most `target`
// (the finest one it tries when none is). Pictures above kMaxScoredPixels are
// searched on a mosaic of tiles chosen to stand for their look (see
// look/TileSample.h). Nothing when encoding or scoring fails.
constexpr int64_t kMaxScoredPixels = 1'500'000;
std::optional<LookEncoding> encodeForLook(const Image& image, double target);

// The encoding closest in look to `image` of those with at most `maxBytes`
// bytes: for each colour layout the finest strength that fits, the layout
// whose look is lower chosen. Large pictures are searched on their mosaic
// of tiles, each candidate checked on the whole picture. Nothing when even
// the coarsest strength does not fit (then `coarsestBytes`, when given, says
// how many bytes that took) or encoding fails (`coarsestBytes` 0).
std::optional<LookEncoding> encodeForSize(const Image& image, size_t maxBytes,
                                          size_t* coarsestBytes = nullptr);

} // namespace kalvio::engine
