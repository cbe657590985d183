// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/BlockFilter.h"

#include "engine/DctKernels.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

namespace kalvio::engine
{
namespace
{

cv::Mat makeTable(const int (&values)[64])
{
    cv::Mat table(8, 8, CV_32SC1);
    for (int i = 0; i < 64; ++i) {
        table.at<int32_t>(i / 8, i % 8) = values[i];
    }
    return table;
}

constexpr int X = 900;

// clang-format off
constexpr int kTexture[64] = {
    1, 1, 1, 1, 1, 1,  2,  2,
    1, 1, 1, 1, 3, 3,  3,  4,
    1, 1, 1, 3, 4, 4,  4,  4,
    1, 1, 3, 3, 5, 5,  5,  5,
    1, 5, 5, 5, 5, 6,  6,  6,
    1, 6, 6, 6, 6, 6,  8,  8,
    8, 8, 8, 8, 8, 8, 16, 16,
    8, 8, 8, 8, 16, 16, 16, 16,
};
constexpr int kSmooth[64] = {
    1, 1, 1, 1, 1, 1, 4, X,
    1, 1, 1, X, X, X, X, X,
    1, 1, 1, X, X, X, X, X,
    1, X, X, 1, X, X, X, X,
    1, X, X, X, X, X, X, X,
    1, X, X, X, X, X, X, X,
    4, X, X, X, X, X, X, X,
    X, X, X, X, X, X, X, X,
};
constexpr int kFirstRow[64] = {
    1, 1, 1, 1, 1, 1, 4, X,
    1, 1, 1, X, X, X, X, X,
    1, 1, 1, X, X, X, X, X,
    X, X, X, 1, X, X, X, X,
    X, X, X, X, X, X, X, X,
    X, X, X, X, X, X, X, X,
    X, X, X, X, X, X, X, X,
    X, X, X, X, X, X, X, X,
};
constexpr int kDiagonal[64] = {
    1, 1, 1, X, X, X, X, X,
    1, 1, 1, X, X, X, X, X,
    1, 1, 1, X, X, X, X, X,
    X, X, X, 1, X, X, X, X,
    X, X, X, X, X, X, X, X,
    X, X, X, X, X, X, X, X,
    X, X, X, X, X, X, X, X,
    X, X, X, X, X, X, X, X,
};
// clang-format on

} // namespace

const cv::Mat divisorsTexture = makeTable(kTexture);
const cv::Mat divisorsSmooth = makeTable(kSmooth);
const cv::Mat divisorsFirstRow = makeTable(kFirstRow);
// Keeps the first row as well as the first column: the same values as the smooth table.
const cv::Mat divisorsFirstColumn = makeTable(kSmooth);
const cv::Mat divisorsDiagonal = makeTable(kDiagonal);

namespace
{

// One part of a run: a band of rows of one channel of the working image.
struct FilterJob {
    cv::Mat image;    // the run's YCrCb working image (shared pixel buffer)
    int firstRow = 0; // first image row of the band
    int endRow = 0;   // one past the last image row of the band
    int blockSize = 8;
    int channel = 0; // 0 luma-like, 1 and 2 colour difference
};

constexpr int kJobCount = 6;

// The tables as float, so a block is divided without converting per block.
struct FloatTables {
    float t[5][64];
    FloatTables()
    {
        const cv::Mat* tables[5] = {&divisorsSmooth, &divisorsTexture, &divisorsFirstRow,
                                    &divisorsFirstColumn, &divisorsDiagonal};
        for (int i = 0; i < 5; ++i) {
            for (int j = 0; j < 64; ++j) {
                t[i][j] = static_cast<float>(tables[i]->at<int32_t>(j / 8, j % 8));
            }
        }
    }
};
const FloatTables kFloatTables;

const filter::BlockKernel kFastKernel = filter::fastBlockKernel();

void chooseAndDivide(float* b, int channel)
{
    using filter::Divisors;
    const Divisors choice =
        channel == 0 ? filter::chooseDivisors(filter::blockSums(b), channel) : Divisors::Smooth;
    if (choice == Divisors::None) {
        return;
    }
    const float* table = kFloatTables.t[static_cast<int>(choice)];
    for (int i = 0; i < 64; ++i) {
        b[i] = b[i] / table[i];
    }
}

// The slow, obviously correct path: cv::dct / cv::idct on the three working
// matrices of the worker, reused for every block.
void filterBandOpenCV(FilterJob& job)
{
    const int n = job.blockSize;
    const int ch = job.channel;
    const int channels = job.image.channels();
    cv::Mat samples(n, n, CV_32F);
    cv::Mat coefficients(n, n, CV_32F);
    cv::Mat result(n, n, CV_8U);
    for (int r = job.firstRow; r <= job.endRow - n; r += n) {
        for (int c = 0; c <= job.image.cols - n; c += n) {
            for (int j = 0; j < n; ++j) {
                const uint8_t* row = job.image.ptr<uint8_t>(r + j) + c * channels + ch;
                for (int k = 0; k < n; ++k) {
                    samples.at<float>(j, k) = row[k * channels];
                }
            }
            cv::dct(samples, coefficients, 0);
            chooseAndDivide(coefficients.ptr<float>(), ch);
            cv::idct(coefficients, samples, 0);
            samples.convertTo(result, CV_8U, 1.0, 0.0);
            for (int j = 0; j < n; ++j) {
                uint8_t* row = job.image.ptr<uint8_t>(r + j) + c * channels + ch;
                for (int k = 0; k < n; ++k) {
                    row[k * channels] = result.at<uint8_t>(j, k);
                }
            }
        }
    }
}

void filterBandFast(FilterJob& job)
{
    const int n = 8;
    const int ch = job.channel;
    const ptrdiff_t channels = job.image.channels();
    const ptrdiff_t rowStep = static_cast<ptrdiff_t>(job.image.step[0]);
    for (int r = job.firstRow; r <= job.endRow - n; r += n) {
        uint8_t* row = job.image.ptr<uint8_t>(r) + ch;
        for (int c = 0; c <= job.image.cols - n; c += n) {
            kFastKernel(row + c * channels, channels, rowStep, ch, chooseAndDivide);
        }
    }
}

void filterBand(FilterJob& job, filter::TransformPath path)
{
    // The fast kernels are written for the fixed block size of 8.
    if (path == filter::TransformPath::Fast && job.blockSize == 8) {
        filterBandFast(job);
    } else {
        filterBandOpenCV(job);
    }
}

} // namespace

namespace
{

// Converts in place: a second header on the same pixels keeps cvtColor from
// copying its input first, and every conversion used here reads a pixel before
// writing the same pixel. Fresh multi-megabyte buffers cost more in page faults
// than the conversion itself, so the filter allocates at most one per run.
void convertInPlace(cv::Mat& image, int code)
{
    cv::Mat alias(image.rows, image.cols, image.type(), image.data, image.step[0]);
    cv::cvtColor(image, alias, code);
}

// Packs each row's 4-byte pixels into 3-byte ones from the row's start: a
// pixel's new place never lies after its old one, so a forward pass is safe.
// Rows keep their start, so the result has the original row step.
cv::Mat dropAlphaInPlace(const cv::Mat& image)
{
    for (int r = 0; r < image.rows; ++r) {
        uint8_t* row = image.data + r * image.step[0];
        for (int c = 0; c < image.cols; ++c) {
            row[3 * c] = row[4 * c];
            row[3 * c + 1] = row[4 * c + 1];
            row[3 * c + 2] = row[4 * c + 2];
        }
    }
    return cv::Mat(image.rows, image.cols, CV_8UC3, image.data, image.step[0]);
}

} // namespace

void filterImageBlocks(cv::Mat& image, const FilterOptions& options)
{
    // Code 37 on blue-first data on purpose: channel 0 then weighs blue by 0.299.
    // The same code pair is used both ways, and the classification is tuned on it.
    cv::Mat work;
    if (image.type() == CV_8UC3) {
        work = image;
        convertInPlace(work, cv::COLOR_RGB2YCrCb);
    } else if (image.type() == CV_8UC4 && image.u == nullptr) {
        // Memory of the caller's own (a rendered bitmap): drop alpha in place
        // and work there, which spares a buffer the size of the photo. The
        // caller keeps that memory alive until it is done with the result.
        work = dropAlphaInPlace(image);
        convertInPlace(work, cv::COLOR_RGB2YCrCb);
    } else {
        cv::cvtColor(image, work, cv::COLOR_RGB2YCrCb);
    }
    const int rows = work.rows;
    const int half = rows / 2;
    // The band split is part of the result (a band's blocks start at its first
    // row), so it is the same whoever runs the parts.
    FilterJob jobs[kJobCount];
    for (int c = 0; c < 3; ++c) {
        for (int band = 0; band < 2; ++band) {
            FilterJob& job = jobs[2 * c + band];
            job.image = work;
            job.firstRow = band == 0 ? 0 : half;
            job.endRow = band == 0 ? half : rows;
            job.blockSize = 8;
            job.channel = c;
        }
    }
    const filter::TransformPath path = options.transform;
    const ParallelRunner& run = options.runner ? options.runner : ParallelRunner(runOnNewThreads);
    run(kJobCount, [&jobs, path](int part) { filterBand(jobs[part], path); });
    // Back to blue-first in the working buffer, which then becomes the result:
    // the caller's matrix keeps its buffer when it had 3 channels, and a
    // 4-channel one gets the 3-channel working buffer instead of a new one.
    convertInPlace(work, cv::COLOR_YCrCb2RGB);
    image = work;
}

} // namespace kalvio::engine

namespace kalvio::engine::filter
{

BlockSums blockSums(const float* b)
{
    auto at = [b](int j, int k) {
        return static_cast<double>(std::fabs(b[j * 8 + k]));
    };
    BlockSums s;
    s.rowSum = at(0, 3) + at(0, 4) + at(0, 5) + at(0, 6);
    s.columnSum = at(3, 0) + at(4, 0) + at(5, 0) + at(6, 0);
    const float diagonal = std::fabs(b[2 * 8 + 3]) + std::fabs(b[3 * 8 + 2]) +
                           std::fabs(b[3 * 8 + 3]) + std::fabs(b[4 * 8 + 4]);
    s.diagonalSum = diagonal;
    s.lowSum = at(0, 0) + at(0, 1) + at(1, 0) + at(0, 2) + at(2, 0) + at(1, 1);
    double total = 0;
    for (int i = 0; i < 64; ++i) {
        total += std::fabs(b[i]);
    }
    s.totalSum = total;
    return s;
}

Divisors chooseDivisors(const BlockSums& s, int channel)
{
    if (channel == 1 || channel == 2) {
        return Divisors::Smooth;
    }
    const double h = s.rowSum;
    const double v = s.columnSum;
    const double d = s.diagonalSum;
    const double l = s.lowSum;
    const double e = h + v + d;
    const double rest = s.totalSum - l - e;
    if (e + rest <= 100.0) {
        return Divisors::Smooth;
    }
    // IEEE semantics on purpose: x/0 is infinite, 0/0 is NaN and fails every test.
    const double lowToEdge = l / e;
    const double structureToRest = (e + l) / rest;
    const bool directional = (lowToEdge >= 7.1 && structureToRest >= 8.1) ||
                             structureToRest >= 10.0 ||
                             (lowToEdge >= 8.1 && structureToRest >= 7.1);
    if (directional) {
        if (h >= v + d) {
            return Divisors::FirstRow;
        }
        if (v >= h + d) {
            return Divisors::FirstColumn;
        }
        if (d >= h + v) {
            return Divisors::Diagonal;
        }
        return Divisors::Smooth;
    }
    return rest < 200.0 ? Divisors::Texture : Divisors::None;
}

const cv::Mat* divisorTable(Divisors choice)
{
    switch (choice) {
    case Divisors::Smooth:
        return &divisorsSmooth;
    case Divisors::Texture:
        return &divisorsTexture;
    case Divisors::FirstRow:
        return &divisorsFirstRow;
    case Divisors::FirstColumn:
        return &divisorsFirstColumn;
    case Divisors::Diagonal:
        return &divisorsDiagonal;
    case Divisors::None:
        break;
    }
    return nullptr;
}

} // namespace kalvio::engine::filter
