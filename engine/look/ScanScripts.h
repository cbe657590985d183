// SPDX-License-Identifier: GPL-3.0-or-later
// The progressive scan scripts the look encoder chooses between. How a
// picture's coefficients are best split into scans depends on the picture:
// on dark and smooth ones, whose bytes are mostly averages and the first few
// frequencies, leaving out libjpeg's successive approximation saves up to a
// fifth; on detailed ones libjpeg's own script is about the smallest.
#pragma once

#include <cstdint>
#include <cstdio>
#include <jpeglib.h>
#include <vector>

namespace kalvio::engine::look
{

// Script 0 is libjpeg's simple progression.
constexpr int kScanScripts = 5;

// Makes `info` (its components set) write script `script`.
void useScanScript(j_compress_ptr info, int script);

// The same coefficients of `jpeg` written again with script `script` and
// optimized Huffman tables; false, with `out` empty, when libjpeg fails.
bool rewriteWithScans(const std::vector<uint8_t>& jpeg, int script, std::vector<uint8_t>& out);

// Of the scripts, the one that writes `jpeg` in the fewest bytes (0 when
// none is smaller), and those bytes in `smallest` (`jpeg` itself for 0).
int smallestScanScript(const std::vector<uint8_t>& jpeg, std::vector<uint8_t>& smallest);

} // namespace kalvio::engine::look
