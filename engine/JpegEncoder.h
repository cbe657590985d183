// SPDX-License-Identifier: GPL-3.0-or-later
// Encodes an image matrix as a JPEG file in memory with libjpeg(-turbo).
//
// OpenCV's encoder would do the same with these settings and write the same
// bytes, but linking its codec module costs every program that starts a
// decoder stack of its own (some 140 shared libraries, 70 ms before main).
//
// Threads: stateless; separate calls may run at once.
#pragma once

#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

namespace kalvio::engine
{

// `image` is CV_8UC3 (blue first), CV_8UC4 (blue first, alpha ignored) or
// CV_8UC1 (grey). Writes a JFIF file at `quality` (baseline tables), with
// progressive scans and optimized Huffman tables when asked. False, with
// `bytes` empty, for an empty or unsupported image or when libjpeg fails.
bool encodeJpeg(const cv::Mat& image, int quality, bool progressive, bool optimizeCoding,
                std::vector<uint8_t>& bytes);

// The same with colour at full resolution (4:4:4) when `fullColour`, rather
// than libjpeg's default of half resolution both ways (4:2:0).
bool encodeJpeg(const cv::Mat& image, int quality, bool progressive, bool optimizeCoding,
                bool fullColour, std::vector<uint8_t>& bytes);

} // namespace kalvio::engine
