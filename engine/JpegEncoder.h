// SPDX-License-Identifier: GPL-3.0-or-later
// Encodes an image as a JPEG file in memory with libjpeg(-turbo).
//
// Threads: stateless; separate calls may run at once.
#pragma once

#include "engine/Image.h"

#include <cstdint>
#include <vector>

namespace kalvio::engine
{

// `image` has 3 channels (blue first), 4 (blue first, alpha ignored) or 1
// (grey). Writes a JFIF file at `quality` (baseline tables), with
// progressive scans and optimized Huffman tables when asked. False, with
// `bytes` empty, for an empty or unsupported image or when libjpeg fails.
bool encodeJpeg(const Image& image, int quality, bool progressive, bool optimizeCoding,
                std::vector<uint8_t>& bytes);

// The same with colour at full resolution (4:4:4) when `fullColour`, rather
// than libjpeg's default of half resolution both ways (4:2:0).
bool encodeJpeg(const Image& image, int quality, bool progressive, bool optimizeCoding,
                bool fullColour, std::vector<uint8_t>& bytes);

} // namespace kalvio::engine
