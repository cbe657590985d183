// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Engine.h"
#include "support/ImageMat.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <opencv2/imgproc.hpp>
#include <thread>
#include <type_traits>
#include <vector>

using namespace kalvio::engine;
using kalvio::engine::filter::BlockSums;
using kalvio::engine::filter::Divisors;
using kalvio::test::imageOf;
using kalvio::test::matOf;

namespace
{

cv::Mat noise(int rows, int cols, int type, unsigned seed = 7)
{
    cv::Mat m(rows, cols, type);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    return m;
}

// What the filter does to an image apart from the blocks: the colour round trip.
cv::Mat colourRoundTrip(const cv::Mat& image)
{
    cv::Mat work;
    cv::Mat back;
    cv::cvtColor(image, work, cv::COLOR_RGB2YCrCb);
    cv::cvtColor(work, back, cv::COLOR_YCrCb2RGB);
    return back;
}

bool sameRows(const cv::Mat& a, const cv::Mat& b, int first, int end)
{
    return cv::countNonZero(cv::Mat(a.rowRange(first, end) != b.rowRange(first, end)).reshape(1)) ==
           0;
}

// Filters the matrix as the engine filters a picture of its own: three
// channels where they are, four into a new three-channel picture that then
// replaces the matrix.
void filterMat(cv::Mat& m, const FilterOptions& options = {})
{
    Image image = m.channels() == 4 ? imageOf(m).clone() : imageOf(m);
    filterImageBlocks(image, options);
    if (image.channels() != m.channels()) {
        m = matOf(image).clone();
    }
}

// Copies a matrix into an image with pixels of its own.
Image ownedImageOf(const cv::Mat& m)
{
    return imageOf(m).clone();
}

} // namespace

TEST(DivisorTables, HoldTheirValues)
{
    // Indexed 8 x row + column: the row is the vertical frequency.
    const auto at = [](const DivisorTable& table, int row, int column) {
        return table[size_t(8 * row + column)];
    };
    EXPECT_EQ(divisorsFirstColumn, divisorsSmooth);
    static_assert(std::is_same_v<DivisorTable::value_type, int32_t>);
    EXPECT_EQ(at(divisorsTexture, 7, 7), 16);
    EXPECT_EQ(at(divisorsTexture, 4, 1), 5);
    EXPECT_EQ(at(divisorsSmooth, 0, 6), 4);
    EXPECT_EQ(at(divisorsSmooth, 3, 3), 1);
    EXPECT_EQ(at(divisorsSmooth, 3, 0), 1);
    EXPECT_EQ(at(divisorsFirstRow, 3, 0), 900);
    EXPECT_EQ(at(divisorsDiagonal, 0, 3), 900);
    EXPECT_EQ(at(divisorsDiagonal, 3, 3), 1);
    EXPECT_EQ(filter::divisorTable(Divisors::None), nullptr);
    EXPECT_EQ(filter::divisorTable(Divisors::Diagonal), &divisorsDiagonal);
}

struct ClassifyCase {
    const char* what;
    double l, h, v, d, r;
    Divisors expected;
};

void PrintTo(const ClassifyCase& c, std::ostream* os)
{
    *os << c.what;
}

class ClassifyTest : public testing::TestWithParam<ClassifyCase>
{
};

TEST_P(ClassifyTest, ChoosesTable)
{
    const ClassifyCase c = GetParam();
    BlockSums s;
    s.lowSum = c.l;
    s.rowSum = c.h;
    s.columnSum = c.v;
    s.diagonalSum = c.d;
    s.totalSum = c.l + c.h + c.v + c.d + c.r;
    EXPECT_EQ(filter::chooseDivisors(s, 0), c.expected) << c.what;
    EXPECT_EQ(filter::chooseDivisors(s, 1), Divisors::Smooth) << "chroma: " << c.what;
    EXPECT_EQ(filter::chooseDivisors(s, 2), Divisors::Smooth) << "chroma: " << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ClassifyTest,
    testing::Values(
        ClassifyCase{"r2 infinite, H dominant", 1000, 120, 0, 0, 0, Divisors::FirstRow},
        ClassifyCase{"texture", 500, 10, 10, 10, 150, Divisors::Texture},
        ClassifyCase{"rest too large", 500, 10, 10, 10, 250, Divisors::None},
        ClassifyCase{"directional, nothing dominant", 500, 40, 40, 20, 10, Divisors::Smooth},
        ClassifyCase{"V dominant", 1000, 0, 120, 0, 0, Divisors::FirstColumn},
        ClassifyCase{"D dominant", 1000, 0, 0, 120, 0, Divisors::Diagonal},
        ClassifyCase{"little energy", 5000, 50, 0, 0, 50, Divisors::Smooth},
        // E = 0 and R = 0 with energy in L only: E + R = 0 <= 100
        ClassifyCase{"flat", 800, 0, 0, 0, 0, Divisors::Smooth},
        // E = 0, R = 150: r1 = inf, r2 = 3.3: not directional, texture
        ClassifyCase{"no edges", 500, 0, 0, 0, 150, Divisors::Texture},
        // the third rule alone: r1 = 9, r2 = 7.5
        ClassifyCase{"r1 >= 8.1 and r2 >= 7.1", 900, 100, 0, 0, 133.3333, Divisors::FirstRow},
        // r1 = 7.5, r2 = 7.5: no rule holds, R < 200
        ClassifyCase{"just short of directional", 750, 100, 0, 0, 113.3333, Divisors::Texture}));

TEST(BlockSums, TakeTheDocumentedCoefficients)
{
    float b[64] = {};
    auto set = [&b](int j, int k, float v) {
        b[j * 8 + k] = v;
    };
    set(0, 7, 1000); // excluded from H
    set(7, 0, 1000); // excluded from V
    set(0, 3, -1);
    set(0, 6, 2);
    set(3, 0, -4);
    set(6, 0, 8);
    set(2, 3, 16);
    set(4, 4, -32);
    set(0, 0, 64);
    set(1, 1, -128);
    const BlockSums s = filter::blockSums(b);
    EXPECT_DOUBLE_EQ(s.rowSum, 3);
    EXPECT_DOUBLE_EQ(s.columnSum, 12);
    EXPECT_DOUBLE_EQ(s.diagonalSum, 48);
    EXPECT_DOUBLE_EQ(s.lowSum, 192);
    EXPECT_DOUBLE_EQ(s.totalSum, 2255);
}

TEST(BlockSums, NaNRatiosAreNeverDirectional)
{
    // L = E = 0 gives r1 = 0/0; only R holds energy, so r2 = 0: texture or none.
    BlockSums s;
    s.totalSum = 150;
    EXPECT_EQ(filter::chooseDivisors(s, 0), Divisors::Texture);
    s.totalSum = 300;
    EXPECT_EQ(filter::chooseDivisors(s, 0), Divisors::None);
}

TEST(FilterImageBlocks, FlatImageComesBackAsTheColourRoundTrip)
{
    const cv::Mat flat(64, 64, CV_8UC3, cv::Scalar(30, 140, 220));
    cv::Mat image = flat.clone();
    filterMat(image);
    EXPECT_TRUE(sameRows(image, colourRoundTrip(flat), 0, 64));
}

TEST(FilterImageBlocks, ImagesWithoutAWholeBlockOnlyChangeColourSpace)
{
    for (const cv::Size size : {cv::Size(64, 14), cv::Size(7, 64), cv::Size(1, 1)}) {
        const cv::Mat source = noise(size.height, size.width, CV_8UC3);
        cv::Mat image = source.clone();
        filterMat(image);
        EXPECT_TRUE(sameRows(image, colourRoundTrip(source), 0, size.height)) << size;
    }
}

TEST(FilterImageBlocks, BandSeamAndRightEdgeStayUnfiltered)
{
    struct Case {
        int rows;
        std::vector<std::pair<int, int>> untouched; // [first, end) row ranges
        std::vector<std::pair<int, int>> filtered;
    };
    const std::vector<Case> cases = {
        {15, {{0, 7}}, {{7, 15}}},                     // only the lower band holds a block row
        {16, {}, {{0, 8}, {8, 16}}},                   // both bands do
        {20, {{8, 10}, {18, 20}}, {{0, 8}, {10, 18}}}, // half = 10 is not a multiple of 8
    };
    for (const Case& c : cases) {
        const cv::Mat source = noise(c.rows, 21, CV_8UC3, static_cast<unsigned>(c.rows));
        const cv::Mat roundTrip = colourRoundTrip(source);
        cv::Mat image = source.clone();
        filterMat(image);
        for (auto [first, end] : c.untouched) {
            EXPECT_TRUE(sameRows(image, roundTrip, first, end))
                << c.rows << " rows: " << first << ".." << end;
        }
        for (auto [first, end] : c.filtered) {
            EXPECT_FALSE(sameRows(image.colRange(0, 16), roundTrip.colRange(0, 16), first, end))
                << c.rows << " rows: " << first << ".." << end;
        }
        // Columns 16..20 are beyond the last whole block.
        EXPECT_TRUE(sameRows(image.colRange(16, 21), roundTrip.colRange(16, 21), 0, c.rows));
    }
}

TEST(FilterImageBlocks, FourChannelsInThreeOut)
{
    const cv::Mat bgra = noise(40, 48, CV_8UC4);
    cv::Mat bgr;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    Image image = ownedImageOf(bgra);
    const Image before = image; // shares the pixels, and keeps them
    filterImageBlocks(image);
    filterMat(bgr);
    ASSERT_EQ(image.channels(), 3);
    EXPECT_EQ(image.size(), (Size{bgra.cols, bgra.rows}));
    // Pixels of its own are not taken apart: the result is a new picture.
    EXPECT_TRUE(image.ownsPixels());
    EXPECT_NE(image.data(), before.data());
    EXPECT_TRUE(sameRows(matOf(image), bgr, 0, bgr.rows));
}

TEST(FilterImageBlocks, CallersOwnFourChannelMemoryIsFilteredInPlace)
{
    // A rendered bitmap's memory, viewed without a copy: the result must equal
    // the filter of the same picture in an image of its own, and live in the
    // caller's memory.
    const cv::Mat bgra = noise(37, 45, CV_8UC4, 9);
    std::vector<uchar> memory(bgra.total() * 4);
    std::memcpy(memory.data(), bgra.data, memory.size());
    Image wrapped = Image::view(memory.data(), bgra.cols, bgra.rows, 4, bgra.cols * 4);
    Image owned = ownedImageOf(bgra);
    filterImageBlocks(wrapped);
    filterImageBlocks(owned);
    ASSERT_EQ(wrapped.channels(), 3);
    EXPECT_EQ(wrapped.data(), memory.data());
    EXPECT_FALSE(wrapped.ownsPixels());
    EXPECT_TRUE(sameRows(matOf(wrapped), matOf(owned), 0, owned.height()));
}

// The parts of a run write disjoint rows, so where they run changes nothing:
// new threads, the calling thread, or any order a caller's pool picks.
TEST(FilterImageBlocks, ResultDoesNotDependOnWhereThePartsRun)
{
    for (const int type : {CV_8UC3, CV_8UC4}) {
        const cv::Mat source = noise(123, 97, type, 42);
        cv::Mat threads = source.clone();
        filterMat(threads);

        cv::Mat calling = source.clone();
        FilterOptions here;
        here.runner = runOnCallingThread;
        filterMat(calling, here);

        cv::Mat backwards = source.clone();
        FilterOptions reversed;
        std::vector<int> order;
        reversed.runner = [&order](int count, const std::function<void(int)>& task) {
            for (int i = count - 1; i >= 0; --i) {
                order.push_back(i);
                task(i);
            }
        };
        filterMat(backwards, reversed);

        EXPECT_EQ(order.size(), 6u) << "two bands of each of three channels";
        EXPECT_TRUE(sameRows(threads, calling, 0, source.rows));
        EXPECT_TRUE(sameRows(threads, backwards, 0, source.rows));
    }
}

// No state is shared between runs: many at once, each on its own picture,
// give each the result it gives alone.
TEST(FilterImageBlocks, RunsAtOnceDoNotDisturbEachOther)
{
    constexpr int kRuns = 4;
    std::vector<cv::Mat> sources;
    std::vector<cv::Mat> alone;
    for (int i = 0; i < kRuns; ++i) {
        sources.push_back(noise(64 + 8 * i, 72, CV_8UC3, 100 + i));
        alone.push_back(sources.back().clone());
        filterMat(alone.back());
    }
    std::vector<cv::Mat> together(kRuns);
    std::vector<std::thread> runs;
    for (int i = 0; i < kRuns; ++i) {
        together[size_t(i)] = sources[size_t(i)].clone();
        runs.emplace_back([&together, i] {
            for (int round = 0; round < 5; ++round) {
                cv::Mat image = together[size_t(i)].clone();
                filterMat(image);
                if (round == 4) {
                    together[size_t(i)] = image;
                }
            }
        });
    }
    for (std::thread& run : runs) {
        run.join();
    }
    for (int i = 0; i < kRuns; ++i) {
        EXPECT_TRUE(sameRows(together[size_t(i)], alone[size_t(i)], 0, alone[size_t(i)].rows))
            << "run " << i;
    }
}

TEST(FilterImageBlocks, FlattensFaintFineDetail)
{
    // A faint checkerboard has little energy outside the lowest coefficients, so
    // its blocks get the smooth table, which all but removes the (7,7) coefficient.
    cv::Mat image(16, 16, CV_8UC3);
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
            const uchar v = ((r + c) % 2) ? 125 : 115;
            image.at<cv::Vec3b>(r, c) = {v, v, v};
        }
    }
    filterMat(image);
    cv::Scalar mean, deviation;
    cv::meanStdDev(image.reshape(1), mean, deviation);
    EXPECT_NEAR(mean[0], 120, 1);
    EXPECT_LT(deviation[0], 1);
}

TEST(FilterImageBlocks, KeepsStrongFineDetailOfABusyBlock)
{
    // A strong checkerboard puts its energy in the rest (R >= 200) and is neither
    // smooth nor directional: no table, only the rounding of the round trip.
    cv::Mat image(16, 16, CV_8UC3);
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
            const uchar v = ((r + c) % 2) ? 180 : 60;
            image.at<cv::Vec3b>(r, c) = {v, v, v};
        }
    }
    const cv::Mat roundTrip = colourRoundTrip(image);
    filterMat(image);
    cv::Mat diff;
    cv::absdiff(image, roundTrip, diff);
    double maxDiff = 0;
    cv::minMaxLoc(diff.reshape(1), nullptr, &maxDiff);
    EXPECT_LE(maxDiff, 1);
}
