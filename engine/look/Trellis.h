// SPDX-License-Identifier: GPL-3.0-or-later
// Rate-distortion quantization of one block: of the ways to round each
// coefficient (to the nearest level, one level nearer zero, or zero), the
// one that costs least in distortion plus `lambda` times the bits the
// entropy coder would spend on the block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <jpeglib.h>

namespace kalvio::engine::look
{

// Bits of each AC symbol (run of zeros << 4 | size of the value) in a Huffman
// table, the value's own bits not counted; 0 for symbols it cannot code.
using SymbolBits = std::array<uint8_t, 256>;
SymbolBits symbolBitsOf(const JHUFF_TBL& table);

// What a bit is worth, in squared steps of error, at strength 1; coarser
// tables trade more (it goes as the strength to the power kTradeGrowth).
// Measured with the quality instrument on camera photos and dark ones: 2-3 %
// fewer bytes at equal butteraugli than rounding alone, the gain mostly at the
// coarser strengths; twice the trade loses at the finer ones, and trading
// more among texture than on smooth ground loses too.
inline constexpr float kSquaredStepsPerBit = 0.08f;
inline constexpr float kTradeGrowth = 0.6f;

// The JPEG zigzag order: the natural (row-major) index of each position.
extern const std::array<uint8_t, 64> kZigzag;

// Quantizes the AC coefficients of `coefficients` (natural order) to
// `levels`: `reciprocals` of a table, `zeroBelow` the fraction of a step
// below which a coefficient is dropped before anything is weighed, distortion
// counted in squared steps. `levels[0]` (the average) is left as it is.
void trellisQuantize(const float* coefficients, const std::array<float, 64>& reciprocals,
                     float zeroBelow, float lambda, const SymbolBits& bits, JCOEF* levels);

} // namespace kalvio::engine::look
