// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's colour conversions against OpenCV's, whose results the filter
// and the look search were tuned on: every output the default mode writes
// goes through them, so they must agree to the last sample on every colour.
#include "engine/ColourConversions.h"
#include "support/ImageMat.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <string>

namespace kalvio::engine
{
namespace
{

using test::imageOf;
using test::matOf;

// Every 8-bit triple once: 4096 x 4096 pixels of three samples, the first
// sample the highest byte of the pixel's index.
cv::Mat everyColour()
{
    cv::Mat all(4096, 4096, CV_8UC3);
    for (int y = 0; y < all.rows; ++y) {
        auto* p = all.ptr<cv::Vec3b>(y);
        for (int x = 0; x < all.cols; ++x) {
            const int i = y * all.cols + x;
            p[x] = cv::Vec3b(uchar(i >> 16), uchar(i >> 8), uchar(i));
        }
    }
    return all;
}

// Empty when `got` equals `want` sample for sample; else how many pixels
// differ, and the first of them.
std::string differences(const cv::Mat& source, const cv::Mat& got, const cv::Mat& want)
{
    EXPECT_EQ(got.size(), want.size());
    EXPECT_EQ(got.type(), want.type());
    cv::Mat unequal = got != want;
    if (unequal.channels() > 1) {
        cv::Mat any;
        cv::reduce(unequal.reshape(1, int(unequal.total())), any, 1, cv::REDUCE_MAX);
        unequal = any.reshape(1, got.rows);
    }
    const int count = cv::countNonZero(unequal);
    if (count == 0) {
        return {};
    }
    cv::Point first;
    cv::minMaxLoc(unequal, nullptr, nullptr, nullptr, &first);
    std::ostringstream text;
    text << count << " pixels differ, first at index " << first.y * got.cols + first.x << ": "
         << source.at<cv::Vec3b>(first) << " gives " << got.row(first.y).col(first.x)
         << ", expected " << want.row(first.y).col(first.x);
    return text.str();
}

// Every triple in place, those no colour gives included (as Y, Cr, Cb).
TEST(ColourConversions, InPlaceConversionsAreOpenCVsOnEveryColour)
{
    struct Case {
        const char* name;
        int code;
        void (*convert)(Image&);
    };
    const cv::Mat all = everyColour();
    for (const Case& c : {Case{"toYCrCb", cv::COLOR_RGB2YCrCb, &toYCrCb},
                          Case{"fromYCrCb", cv::COLOR_YCrCb2RGB, &fromYCrCb}}) {
        SCOPED_TRACE(c.name);
        cv::Mat want;
        cv::cvtColor(all, want, c.code);
        cv::Mat got = all.clone();
        Image image = imageOf(got);
        c.convert(image);
        EXPECT_EQ(differences(all, got, want), "");
    }
}

TEST(ColourConversions, GreyIsOpenCVsOnEveryColour)
{
    const cv::Mat all = everyColour();
    cv::Mat want;
    cv::cvtColor(all, want, cv::COLOR_BGR2GRAY);
    const Image grey = greyOf(imageOf(all));
    ASSERT_EQ(grey.channels(), 1);
    EXPECT_EQ(differences(all, matOf(grey), want), "");
}

// Rows apart from each other, as a part of a larger picture has them: only
// the part's pixels change, each as it would alone.
TEST(ColourConversions, APartOfAPictureConvertsAloneAndLeavesTheRest)
{
    const cv::Mat all = everyColour();
    const cv::Rect part(1000, 2000, 37, 11);
    cv::Mat want = all.clone();
    cv::Mat wantPart = want(part);
    cv::cvtColor(all(part), wantPart, cv::COLOR_RGB2YCrCb);
    cv::Mat got = all.clone();
    Image region = imageOf(got).region(test::rectOf(part));
    toYCrCb(region);
    EXPECT_EQ(differences(all, got, want), "");

    cv::cvtColor(want(part).clone(), wantPart, cv::COLOR_YCrCb2RGB);
    fromYCrCb(region);
    EXPECT_EQ(differences(all, got, want), "");

    cv::Mat wantGrey;
    cv::cvtColor(all(part), wantGrey, cv::COLOR_BGR2GRAY);
    EXPECT_EQ(
        differences(all(part), matOf(greyOf(imageOf(all).region(test::rectOf(part)))), wantGrey),
        "");
}

TEST(ColourConversions, SwapRedAndBlueTradesTheFirstAndThirdSampleAndKeepsAlpha)
{
    for (const int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        Image image(5, 3, channels);
        for (int y = 0; y < image.height(); ++y) {
            for (int i = 0; i < image.width() * channels; ++i) {
                image.row(y)[i] = uint8_t(y * 40 + i);
            }
        }
        const Image before = image.clone();
        swapRedAndBlue(image);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const uint8_t* was = before.row(y) + x * channels;
                const uint8_t* now = image.row(y) + x * channels;
                EXPECT_EQ(now[0], was[2]) << x << "," << y;
                EXPECT_EQ(now[1], was[1]) << x << "," << y;
                EXPECT_EQ(now[2], was[0]) << x << "," << y;
                if (channels == 4) {
                    EXPECT_EQ(now[3], was[3]) << x << "," << y;
                }
            }
        }
        swapRedAndBlue(image);
        EXPECT_EQ(cv::norm(matOf(image), matOf(before), cv::NORM_INF), 0) << "its own inverse";
    }
}

} // namespace
} // namespace kalvio::engine
