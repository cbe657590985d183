// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/CompareGeometry.h"
#include "ViewTestHelpers.h"

#include <gtest/gtest.h>

using namespace kalvio;

namespace
{

// Checks how the compare view splits an image into a left and a right part at a slit. A table of
// cases gives compute() a view size, an image size and a slit, and holds the scale, rectangles and
// slit position expected back. One parameterised test runs over that table, and a separate test
// pins how the split column is rounded. The cases share no state, since compute() is static and
// takes its whole input as arguments.
struct GeometryCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters and digits.
    const char* name;
    // The table fills the fields by position. Swapping `view` and `image`, or two of the
    // rectangles, would still compile and only change what is tested.
    QSizeF view;
    QSizeF image;
    // Percent of the image's width: 33 on a 200-pixel image puts the split at column 66. Values
    // outside 0 to 100 are passed on as they are.
    std::int64_t slit;
    // 1 when the image fits the view, otherwise the smaller of the two side ratios: 300 x 200 in a
    // 400 x 100 view gives min(1.33, 0.5) = 0.5.
    double scale;
    // Image size times scale, each side rounded up: 300 x 100 at 1/3 is 100 x 33.3, so 100 x 34.
    QSizeF displaySize;
    // In view coordinates. Its corner is half of the space left over, fractions kept: (201 - 100)
    // / 2 = 50.5. Its width is the split column times the scale.
    QRectF leftTarget;
    // In image pixels. It starts one column after the split, but its width is still the image
    // width less the split column: split 66 of 200 gives x 67 and width 134, ending at 201.
    QRectF rightSource;
    // Starts one point after the left target when the image is smaller than the view both ways
    // (100 becomes 101). When the image is scaled or fits one side exactly, the two targets touch.
    QRectF rightTarget;
    // The right edge of the left target as a whole number, with the fraction dropped: 50.5 + 25 =
    // 75.5 gives 75, where rounding to nearest would give 76.
    std::int64_t slitX;
};

// Needs no members or set-up: it only gives the test below access to its row through GetParam().
class CompareGeometryCases : public testing::TestWithParam<GeometryCase>
{
};

TEST_P(CompareGeometryCases, PlacesPartsAndSlit)
{
    const GeometryCase& c = GetParam();
    const CompareGeometry g = CompareGeometry::compute(c.view, c.image, c.slit);
    // Scales such as 1.0 / 3 have no exact binary form, so this allows a few units in the last
    // place.
    EXPECT_DOUBLE_EQ(g.scale, c.scale);
    EXPECT_EQ(g.displaySize, c.displaySize);
    // Not a table column, because it follows from the result itself: the left source runs from the
    // image's corner to the split column over the full height. The column's own value is pinned
    // through the other rectangles and the rounding test.
    EXPECT_EQ(g.leftSource, QRectF(0, 0, g.splitColumn, c.image.height()));
    EXPECT_EQ(g.leftTarget, c.leftTarget);
    EXPECT_EQ(g.rightSource, c.rightSource);
    EXPECT_EQ(g.rightTarget, c.rightTarget);
    EXPECT_EQ(g.slitX, c.slitX);
}

// Expected rectangles worked out by hand from the layout rules: unscaled and
// centred with a one-point gap, scaled with sizes rounded up, one to one when
// the image fits exactly in one direction.
INSTANTIATE_TEST_SUITE_P(Layouts, CompareGeometryCases,
                         testing::Values(GeometryCase{"EmptyViewUsesItsOwnSize",
                                                      {200, 100},
                                                      {200, 100},
                                                      33,
                                                      1,
                                                      {200, 100},
                                                      {0, 0, 66, 100},
                                                      {67, 0, 134, 100},
                                                      {66, 0, 134, 100},
                                                      66},
                                         GeometryCase{"SmallerIsCentredWithGap",
                                                      {200, 100},
                                                      {100, 60},
                                                      50,
                                                      1,
                                                      {100, 60},
                                                      {50, 20, 50, 60},
                                                      {51, 0, 50, 60},
                                                      {101, 20, 50, 60},
                                                      100},
                                         GeometryCase{"OddMarginsAreNotRounded",
                                                      {201, 101},
                                                      {100, 60},
                                                      25,
                                                      1,
                                                      {100, 60},
                                                      {50.5, 20.5, 25, 60},
                                                      {26, 0, 75, 60},
                                                      {76.5, 20.5, 75, 60},
                                                      75},
                                         GeometryCase{"LargerIsScaledAndRoundedUp",
                                                      {100, 100},
                                                      {300, 100},
                                                      50,
                                                      1.0 / 3,
                                                      {100, 34},
                                                      {0, 33, 50, 34},
                                                      {151, 0, 150, 100},
                                                      {50, 33, 50, 34},
                                                      50},
                                         GeometryCase{"TallerIsScaledByHeight",
                                                      {400, 100},
                                                      {300, 200},
                                                      10,
                                                      0.5,
                                                      {150, 100},
                                                      {125, 0, 15, 100},
                                                      {31, 0, 270, 200},
                                                      {140, 0, 135, 100},
                                                      140},
                                         GeometryCase{"ExactWidthIsOneToOne",
                                                      {200, 100},
                                                      {200, 50},
                                                      50,
                                                      1,
                                                      {200, 50},
                                                      {0, 25, 100, 50},
                                                      {101, 0, 100, 50},
                                                      {100, 25, 100, 50},
                                                      100},
                                         GeometryCase{"SlitZero",
                                                      {200, 100},
                                                      {100, 60},
                                                      0,
                                                      1,
                                                      {100, 60},
                                                      {50, 20, 0, 60},
                                                      {1, 0, 100, 60},
                                                      {51, 20, 100, 60},
                                                      50},
                                         GeometryCase{"SlitHundred",
                                                      {200, 100},
                                                      {100, 60},
                                                      100,
                                                      1,
                                                      {100, 60},
                                                      {50, 20, 100, 60},
                                                      {101, 0, 0, 60},
                                                      {151, 20, 0, 60},
                                                      150},
                                         GeometryCase{"SlitPastLeftEdgeIsNotClamped",
                                                      {200, 100},
                                                      {100, 60},
                                                      -20,
                                                      1,
                                                      {100, 60},
                                                      {50, 20, -20, 60},
                                                      {-19, 0, 120, 60},
                                                      {31, 20, 120, 60},
                                                      30}),
                         [](const testing::TestParamInfo<GeometryCase>& info) {
                             // Names each test after its row instead of its index, so a failure
                             // tells which layout broke.
                             return std::string(info.param.name);
                         });

TEST(CompareGeometry, SplitColumnTruncatesTowardZero)
{
    // 333 * 77 / 100 = 256.41 gives 256. The view is narrower than the image here, which shows
    // that the column is counted in image pixels, not scaled ones.
    EXPECT_EQ(CompareGeometry::compute({50, 50}, {333, 10}, 77).splitColumn, 256);
    // 333 * -7 / 100 = -23.31 gives -23; rounding down would give -24. A negative slit is what
    // tells the two apart.
    EXPECT_EQ(CompareGeometry::compute({500, 50}, {333, 10}, -7).splitColumn, -23);
}

} // namespace
