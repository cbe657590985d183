// SPDX-License-Identifier: GPL-3.0-or-later
// The DCT-domain 8x8 block filter: attenuates fine detail block by block so the
// JPEG encoder that follows spends fewer bits.
#pragma once

#include <cstdint>
#include <opencv2/core.hpp>

// The argument record of one filter worker thread.
struct FilterJob {
    cv::Mat image;        // the run's YCrCb working image (shared pixel buffer)
    int32_t firstRow = 0; // first image row of the band
    int32_t endRow = 0;   // one past the last image row of the band
    int32_t blockSize = 8;
    int32_t channel = 0; // 0 luma-like, 1 and 2 colour difference
};

// The five divisor tables (8x8, CV_32SC1), built before main and never changed.
// Row index = vertical frequency, column index = horizontal frequency.
extern const cv::Mat divisorsTexture;
extern const cv::Mat divisorsSmooth;
extern const cv::Mat divisorsFirstRow;
extern const cv::Mat divisorsFirstColumn;
extern const cv::Mat divisorsDiagonal;

// Filters `image` (CV_8UC3 or CV_8UC4) in place; on return it has 3 channels in
// the order it had on entry, alpha dropped. A 4-channel matrix over memory of
// the caller's own (no reference count, as RGBA8ToMatRgba makes) comes back as
// a 3-channel header over that same memory: keep the memory alive while the
// result is used. Runs six threads and uses the
// process-wide job table: at most one call may be in progress in the process.
void filterImageBlocks(cv::Mat& image);

// Thread body started by filterImageBlocks with a pointer to one FilterJob slot.
void* filterBlocksWorker(void* job);

namespace kalvio::filter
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

// How the 8x8 transforms are computed. Fast is our own separable orthonormal
// DCT-II (vectorised, dispatched at run time); OpenCV is the plain cv::dct /
// cv::idct path, kept as the slow reference. Both give the same filter up to
// float rounding. Not to be switched while a filter run is in progress.
enum class TransformPath { Fast, OpenCV };
void setTransformPath(TransformPath path);
TransformPath transformPath();

} // namespace kalvio::filter
