// SPDX-License-Identifier: GPL-3.0-or-later
// The DCT-domain 8x8 block filter: attenuates fine detail block by block so the
// JPEG encoder that follows spends fewer bits.
#pragma once

#include "engine/Image.h"
#include "engine/Parallel.h"

#include <array>
#include <cstdint>

namespace kalvio::engine
{

// An 8x8 table in rows: index 8 x vertical frequency + horizontal frequency.
using DivisorTable = std::array<int32_t, 64>;

// The five divisor tables, never changed.
extern const DivisorTable divisorsTexture;
extern const DivisorTable divisorsSmooth;
extern const DivisorTable divisorsFirstRow;
extern const DivisorTable divisorsFirstColumn;
extern const DivisorTable divisorsDiagonal;

namespace filter
{
// How the 8x8 transforms are computed. Fast is our own separable orthonormal
// DCT-II (vectorised, dispatched at run time); Reference is the plain
// transform by its definition in double precision, kept as the slow reference.
// Both give the same filter up to float rounding.
enum class TransformPath { Fast, Reference };
} // namespace filter

struct FilterOptions {
    // Where the six parts of a run (two bands of each of three channels) run.
    ParallelRunner runner = runOnNewThreads;
    filter::TransformPath transform = filter::TransformPath::Fast;
};

// Filters `image` (3 or 4 channels) in place; on return it has 3 channels in
// the order it had on entry, alpha dropped. A 4-channel view of memory of the
// caller's own (as rgba8ToBgra makes) comes back as a 3-channel view of that
// same memory: keep the memory alive while the result is used. Keeps no state between calls: any
// number of runs may be in progress at once, each on its own image. The result is the same whatever
// runner runs the parts.
void filterImageBlocks(Image& image, const FilterOptions& options = {});

} // namespace kalvio::engine

namespace kalvio::engine::filter
{

// The magnitude sums a luma block is classified by (all over |coefficient|).
struct BlockSums {
    double rowSum = 0;      // H: first row, columns 3..6
    double columnSum = 0;   // V: first column, rows 3..6
    double diagonalSum = 0; // D: (2,3) (3,2) (3,3) (4,4), added in single precision
    double lowSum = 0;      // L: DC and the five lowest AC coefficients
    double totalSum = 0;    // T: all 64
};

enum class Divisors { Smooth, Texture, FirstRow, FirstColumn, Diagonal, None };

// Sums of an 8x8 coefficient block stored row-major.
BlockSums blockSums(const float* coefficients);

// Which table a block of `channel` with these sums is divided by.
Divisors chooseDivisors(const BlockSums& sums, int channel);

// The table behind a choice; nullptr for Divisors::None.
const DivisorTable* divisorTable(Divisors choice);

} // namespace kalvio::engine::filter
