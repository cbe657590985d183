// SPDX-License-Identifier: GPL-3.0-or-later
// OpenCV matrices are the tests' fixtures and oracles; the engine takes its
// own images. Both ways are views of the same pixels: no copy, so what the
// engine writes in place shows in the matrix, and the matrix (or image) must
// outlive the view.
#pragma once

#include "engine/Image.h"

#include <opencv2/core.hpp>

namespace kalvio::test
{

inline engine::Image imageOf(const cv::Mat& m)
{
    if (m.empty()) {
        return {};
    }
    return engine::Image::view(const_cast<uint8_t*>(m.ptr<uint8_t>()), m.cols, m.rows, m.channels(),
                               std::ptrdiff_t(m.step[0]));
}

inline cv::Mat matOf(const engine::Image& image)
{
    if (image.empty()) {
        return {};
    }
    return cv::Mat(image.height(), image.width(), CV_8UC(image.channels()),
                   const_cast<uint8_t*>(image.data()), size_t(image.stride()));
}

inline engine::Rect rectOf(const cv::Rect& r)
{
    return {r.x, r.y, r.width, r.height};
}

inline cv::Rect cvRectOf(const engine::Rect& r)
{
    return {r.x, r.y, r.width, r.height};
}

} // namespace kalvio::test
