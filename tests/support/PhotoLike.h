// SPDX-License-Identifier: GPL-3.0-or-later
// For tests: a synthetic picture with what encoders find in photos.
#pragma once

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace kalvio::test
{

// Something like a photo (CV_8UC3, blue first): soft gradients, coloured
// shapes with hard edges, fine texture and sensor noise, the same for every
// run.
inline cv::Mat photoLike(int width, int height)
{
    cv::Mat image(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.at<cv::Vec3b>(y, x) = cv::Vec3b(
                uchar(60 + 120 * x / std::max(1, width)), uchar(90 + 80 * y / std::max(1, height)),
                uchar(140 + 40 * std::sin(x * 0.05) * std::cos(y * 0.07)));
        }
    }
    cv::circle(image, {width / 3, height / 2}, std::max(1, height / 4), {30, 40, 200}, -1);
    cv::rectangle(image, cv::Rect(width / 2, height / 5, width / 3, height / 3), {220, 210, 40},
                  -1);
    for (int y = 0; y < height; y += 4) {
        cv::line(image, {width * 2 / 3, y}, {width - 1, y + 3}, {20, 20, 20}, 1);
    }
    cv::Mat noise(image.size(), CV_16SC3);
    cv::RNG rng(7);
    rng.fill(noise, cv::RNG::NORMAL, 0, 4);
    cv::Mat widened;
    image.convertTo(widened, CV_16SC3);
    widened += noise;
    widened.convertTo(image, CV_8UC3);
    return image;
}

} // namespace kalvio::test
