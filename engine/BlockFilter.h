// SPDX-License-Identifier: GPL-3.0-or-later
// The DCT-domain 8x8 block filter: attenuates fine detail block by block so the
// JPEG encoder that follows spends fewer bits.
#pragma once

#include "engine/Parallel.h"

#include <cstdint>
#include <opencv2/core.hpp>

namespace kalvio::engine
{

// The five divisor tables (8x8, CV_32SC1), built before main and never changed.
// Row index = vertical frequency, column index = horizontal frequency.
extern const cv::Mat divisorsTexture;
extern const cv::Mat divisorsSmooth;
extern const cv::Mat divisorsFirstRow;
extern const cv::Mat divisorsFirstColumn;
extern const cv::Mat divisorsDiagonal;

namespace filter
{
// How the 8x8 transforms are computed. Fast is our own separable orthonormal
// DCT-II (vectorised, dispatched at run time); OpenCV is the plain cv::dct /
// cv::idct path, kept as the slow reference. Both give the same filter up to
// float rounding.
enum class TransformPath { Fast, OpenCV };
} // namespace filter

struct FilterOptions {
    // Where the six parts of a run (two bands of each of three channels) run.
    ParallelRunner runner = runOnNewThreads;
    filter::TransformPath transform = filter::TransformPath::Fast;
};

// Filters `image` (CV_8UC3 or CV_8UC4) in place; on return it has 3 channels in
// the order it had on entry, alpha dropped. A 4-channel matrix over memory of
// the caller's own (no reference count, as rgba8ToMatRgba makes) comes back as
// a 3-channel header over that same memory: keep the memory alive while the
// result is used. Keeps no state between calls: any number of runs may be in
// progress at once, each on its own image. The result is the same whatever
// runner runs the parts.
void filterImageBlocks(cv::Mat& image, const FilterOptions& options = {});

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
const cv::Mat* divisorTable(Divisors choice);

} // namespace kalvio::engine::filter
