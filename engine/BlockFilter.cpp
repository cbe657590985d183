// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/BlockFilter.h"

#include "engine/ColourConversions.h"
#include "engine/DctKernels.h"

#include <algorithm>
#include <cmath>

namespace kalvio::engine
{
namespace
{

DivisorTable makeTable(const int (&values)[64])
{
    DivisorTable table;
    std::copy(std::begin(values), std::end(values), table.begin());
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

const DivisorTable divisorsTexture = makeTable(kTexture);
const DivisorTable divisorsSmooth = makeTable(kSmooth);
const DivisorTable divisorsFirstRow = makeTable(kFirstRow);
// Keeps the first row as well as the first column: the same values as the smooth table.
const DivisorTable divisorsFirstColumn = makeTable(kSmooth);
const DivisorTable divisorsDiagonal = makeTable(kDiagonal);

namespace
{

// One part of a run: a band of rows of one channel of the working image.
struct FilterJob {
    Image image;      // the run's YCrCb working image (shared pixel buffer)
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
        const DivisorTable* tables[5] = {&divisorsSmooth, &divisorsTexture, &divisorsFirstRow,
                                         &divisorsFirstColumn, &divisorsDiagonal};
        for (int i = 0; i < 5; ++i) {
            for (int j = 0; j < 64; ++j) {
                t[i][j] = static_cast<float>((*tables[i])[size_t(j)]);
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

// The orthonormal 8-point DCT-II's basis in double precision, row u holding
// frequency u at the eight sample positions.
struct ReferenceBasis {
    double c[8][8];
    ReferenceBasis()
    {
        for (int u = 0; u < 8; ++u) {
            const double scale = u == 0 ? std::sqrt(1.0 / 8) : std::sqrt(2.0 / 8);
            for (int x = 0; x < 8; ++x) {
                c[u][x] = scale * std::cos((2 * x + 1) * u * M_PI / 16);
            }
        }
    }
};
const ReferenceBasis kBasis;

// The slow, obviously correct path: the 2-D transform by its definition, in
// double precision, block by block.
void filterBandReference(FilterJob& job)
{
    const int ch = job.channel;
    const int channels = job.image.channels();
    for (int r = job.firstRow; r <= job.endRow - 8; r += 8) {
        for (int c = 0; c <= job.image.width() - 8; c += 8) {
            double samples[8][8];
            for (int j = 0; j < 8; ++j) {
                const uint8_t* row = job.image.row(r + j) + c * channels + ch;
                for (int k = 0; k < 8; ++k) {
                    samples[j][k] = row[k * channels];
                }
            }
            float coefficients[64];
            for (int u = 0; u < 8; ++u) {
                for (int v = 0; v < 8; ++v) {
                    double sum = 0;
                    for (int j = 0; j < 8; ++j) {
                        for (int k = 0; k < 8; ++k) {
                            sum += kBasis.c[u][j] * kBasis.c[v][k] * samples[j][k];
                        }
                    }
                    coefficients[u * 8 + v] = float(sum);
                }
            }
            chooseAndDivide(coefficients, ch);
            for (int j = 0; j < 8; ++j) {
                uint8_t* row = job.image.row(r + j) + c * channels + ch;
                for (int k = 0; k < 8; ++k) {
                    double sum = 0;
                    for (int u = 0; u < 8; ++u) {
                        for (int v = 0; v < 8; ++v) {
                            sum += kBasis.c[u][j] * kBasis.c[v][k] * coefficients[u * 8 + v];
                        }
                    }
                    row[k * channels] = uint8_t(std::clamp(std::lrint(sum), 0L, 255L));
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
    const ptrdiff_t rowStep = job.image.stride();
    for (int r = job.firstRow; r <= job.endRow - n; r += n) {
        uint8_t* row = job.image.row(r) + ch;
        for (int c = 0; c <= job.image.width() - n; c += n) {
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
        filterBandReference(job);
    }
}

} // namespace

namespace
{

// Packs each row's 4-byte pixels of `from` into 3-byte ones of `to`, which
// may be the same memory: a pixel's new place never lies after its old one,
// so a forward pass is safe.
void dropAlpha(const Image& from, Image& to)
{
    for (int r = 0; r < from.height(); ++r) {
        const uint8_t* in = from.row(r);
        uint8_t* out = to.row(r);
        for (int c = 0; c < from.width(); ++c) {
            out[3 * c] = in[4 * c];
            out[3 * c + 1] = in[4 * c + 1];
            out[3 * c + 2] = in[4 * c + 2];
        }
    }
}

} // namespace

void filterImageBlocks(Image& image, const FilterOptions& options)
{
    // Blue-first data converted as if red came first, on purpose: channel 0
    // then weighs blue by 0.299. The same conversion is undone at the end, and
    // the classification is tuned on it.
    Image work;
    if (image.channels() == 3) {
        work = image;
    } else if (!image.ownsPixels()) {
        // Memory of the caller's own (a rendered bitmap): drop alpha in place
        // and work there, which spares a buffer the size of the photo (fresh
        // multi-megabyte buffers cost more in page faults than the work). Rows
        // keep their start and step. The caller keeps that memory alive until
        // it is done with the result.
        work = Image::view(image.data(), image.width(), image.height(), 3, image.stride());
        dropAlpha(image, work);
    } else {
        work = Image(image.width(), image.height(), 3);
        dropAlpha(image, work);
    }
    toYCrCb(work);
    const int rows = work.height();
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
    // the caller's image keeps its buffer when it had 3 channels, and a
    // 4-channel one gets the 3-channel working buffer instead of a new one.
    fromYCrCb(work);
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

const DivisorTable* divisorTable(Divisors choice)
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
