// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Butteraugli.h"
#include "engine/LookEncoder.h"
#include "engine/look/TileSample.h"
#include "support/ImageMat.h"
#include "support/PhotoLike.h"

#include <gtest/gtest.h>
#include <numeric>
#include <opencv2/imgproc.hpp>
#include <optional>

namespace kalvio::engine
{
namespace
{

using test::imageOf;
using test::matOf;

// A bright, finely textured disc on near-black noise: a moon in the night
// sky, where the few places that decide the look are a small part of it.
cv::Mat moonOnBlack(cv::Size size, cv::Point centre, int radius)
{
    cv::Mat sky(size, CV_8UC3);
    cv::RNG rng(11);
    rng.fill(sky, cv::RNG::NORMAL, 5, 2);
    cv::Mat surface(size, CV_8UC3);
    rng.fill(surface, cv::RNG::UNIFORM, 90, 250);
    cv::GaussianBlur(surface, surface, {0, 0}, 1.2);
    for (int y = centre.y - radius; y < centre.y + radius; y += 9) {
        cv::line(surface, {centre.x - radius, y}, {centre.x + radius, y + 5}, {40, 40, 40}, 2);
    }
    cv::Mat disc(size, CV_8U, cv::Scalar(0));
    cv::circle(disc, centre, radius, 255, -1, cv::LINE_AA);
    surface.copyTo(sky, disc);
    return sky;
}

double wholeLook(const cv::Mat& reference, const std::vector<uint8_t>& jpeg)
{
    Image decoded;
    EXPECT_TRUE(decodeJpeg(jpeg, decoded));
    const std::optional<ButteraugliScore> score =
        ButteraugliScorer(2).score(imageOf(reference), decoded);
    EXPECT_TRUE(score.has_value());
    return score ? score->norm3 : 1e9;
}

// Evenly spread tiles miss a moon that falls between them, read the sky's
// look, and the search lands far above the target on the whole picture.
TEST(LookTiles, ASmallBrightPlaceOnBlackStaysWithinTheTarget)
{
    // Between the cores of an even spread of 7 x 4 tiles.
    const cv::Mat image = moonOnBlack({1600, 1000}, {472, 496}, 48);
    ASSERT_GT(int64_t(image.total()), kMaxScoredPixels);
    for (double target : {1.0, 2.0}) {
        SCOPED_TRACE(target);
        const std::optional<LookEncoding> encoded = encodeForLook(imageOf(image), target);
        ASSERT_TRUE(encoded.has_value());
        ASSERT_FALSE(encoded->wholePictureScored);
        const double whole = wholeLook(image, encoded->bytes);
        EXPECT_LE(whole, target);
        // The tiles' estimate stands for the whole picture, not just below it.
        EXPECT_NEAR(encoded->look, whole, 0.15 * whole);
    }
}

// The tiles are the picture's own pixels on whole MCUs, the busiest place is
// among them, and together they stand for every core of the grid once.
TEST(LookTiles, TilesStandForThePictureAndHoldItsBusiestPlace)
{
    const cv::Size size(1500, 1100);
    const cv::Point moon(1000, 300);
    for (const cv::Mat& image : {moonOnBlack(size, moon, 40), test::photoLike(1500, 1100)}) {
        const look::TileSample sample = look::lookTiles(imageOf(image));
        ASSERT_EQ(sample.cores.size(), sample.weights.size());
        ASSERT_EQ(sample.cores.size(), size_t(look::kTiles));
        const int gridCores = ((size.width - 2 * look::kTileMargin) / look::kTileCore) *
                              ((size.height - 2 * look::kTileMargin) / look::kTileCore);
        EXPECT_DOUBLE_EQ(std::accumulate(sample.weights.begin(), sample.weights.end(), 0.0),
                         gridCores);
        for (const Rect& core : sample.cores) {
            const cv::Rect tile(core.x - look::kTileMargin, core.y - look::kTileMargin, look::kTile,
                                look::kTile);
            // Find the tile in the picture: its top left is on the grid.
            bool found = false;
            for (int y = 0; y + look::kTile <= image.rows && !found; y += look::kTileCore) {
                for (int x = 0; x + look::kTile <= image.cols && !found; x += look::kTileCore) {
                    found = cv::norm(image(cv::Rect(x, y, look::kTile, look::kTile)),
                                     matOf(sample.picture)(tile), cv::NORM_INF) == 0;
                }
            }
            EXPECT_TRUE(found) << "core at " << core.x << "," << core.y;
        }
    }
    // The core holding the moon's centre is scored.
    const cv::Mat image = moonOnBlack(size, moon, 40);
    const look::TileSample sample = look::lookTiles(imageOf(image));
    const int i = (moon.x - look::kTileMargin) / look::kTileCore;
    const int j = (moon.y - look::kTileMargin) / look::kTileCore;
    const cv::Mat moonTile =
        image(cv::Rect(i * look::kTileCore, j * look::kTileCore, look::kTile, look::kTile));
    bool sampled = false;
    for (const Rect& core : sample.cores) {
        const cv::Rect tile(core.x - look::kTileMargin, core.y - look::kTileMargin, look::kTile,
                            look::kTile);
        sampled = sampled || cv::norm(moonTile, matOf(sample.picture)(tile), cv::NORM_INF) == 0;
    }
    EXPECT_TRUE(sampled);
}

// The weight of the sample's tile holding the grid's cell (i, j), or nothing
// when the cell is not sampled.
std::optional<double> weightOfCell(const look::TileSample& sample, const cv::Mat& image, int i,
                                   int j)
{
    const cv::Mat tile =
        image(cv::Rect(i * look::kTileCore, j * look::kTileCore, look::kTile, look::kTile));
    for (size_t k = 0; k < sample.cores.size(); ++k) {
        const Rect& core = sample.cores[k];
        const cv::Rect place(core.x - look::kTileMargin, core.y - look::kTileMargin, look::kTile,
                             look::kTile);
        if (cv::norm(tile, matOf(sample.picture)(place), cv::NORM_INF) == 0) {
            return sample.weights[k];
        }
    }
    return std::nullopt;
}

// A dim picture with one busy place as dim as the rest and a flat bright
// place: the busy core is scored for itself for its detail alone, and so is
// the middle of the bright place, busy nowhere, for its brightness alone.
TEST(LookTiles, TheBusiestAndTheBrightestPlacesAreScoredForThemselves)
{
    // Faint noise everywhere makes every tile's pixels its own.
    cv::Mat image(1100, 1500, CV_8UC3);
    cv::RNG rng(5);
    rng.fill(image, cv::RNG::NORMAL, 40, 2);
    const auto cell = [](int i, int j, int cells) {
        return cv::Rect(look::kTileMargin + i * look::kTileCore,
                        look::kTileMargin + j * look::kTileCore, cells * look::kTileCore,
                        cells * look::kTileCore);
    };
    const cv::Point busy(3, 7);
    cv::Mat texture(look::kTileCore, look::kTileCore, CV_8UC3);
    rng.fill(texture, cv::RNG::UNIFORM, 0, 81); // as bright as the rest on average
    texture.copyTo(image(cell(busy.x, busy.y, 1)));
    // Three cells each way, so that the middle one has no edge in it.
    const cv::Point bright(10, 2);
    image(cell(bright.x - 1, bright.y - 1, 3)) += cv::Scalar::all(180);

    const look::TileSample sample = look::lookTiles(imageOf(image));
    const std::optional<double> busyWeight = weightOfCell(sample, image, busy.x, busy.y);
    ASSERT_TRUE(busyWeight.has_value());
    EXPECT_EQ(*busyWeight, 1.0);
    const std::optional<double> brightWeight = weightOfCell(sample, image, bright.x, bright.y);
    ASSERT_TRUE(brightWeight.has_value());
    EXPECT_EQ(*brightWeight, 1.0);
}

// A region weighted n counts as n copies of it; weights that cannot stand for
// anything are refused.
TEST(ButteraugliScorer, WeightedRegionsCountAsCopies)
{
    const cv::Mat photo = test::photoLike(200, 120);
    const Image image = imageOf(photo);
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(encodeLookJpeg(image, {0.8, false}, jpeg));
    Image decoded;
    ASSERT_TRUE(decodeJpeg(jpeg, decoded));
    const ButteraugliScorer scorer;
    const Rect a{0, 0, 64, 64};
    const Rect b{100, 40, 80, 60};
    const std::optional<ButteraugliScore> copies = scorer.score(image, decoded, {a, a, a, b});
    const std::optional<ButteraugliScore> weighted =
        scorer.score(image, decoded, {a, b}, {3.0, 1.0});
    const std::optional<ButteraugliScore> plain = scorer.score(image, decoded, {a, b});
    ASSERT_TRUE(copies && weighted && plain);
    EXPECT_NEAR(weighted->norm3, copies->norm3, 1e-9 * copies->norm3);
    EXPECT_DOUBLE_EQ(weighted->max, copies->max);
    EXPECT_NE(weighted->norm3, plain->norm3);
    for (const std::vector<double>& bad :
         {std::vector<double>{1.0}, std::vector<double>{1.0, 0.0}, {1.0, -2.0}}) {
        EXPECT_FALSE(scorer.score(image, decoded, {a, b}, bad).has_value());
    }
}

} // namespace
} // namespace kalvio::engine
