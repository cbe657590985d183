// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/PixelBuffers.h"

#include <cstring>
#include <opencv2/imgproc.hpp>

namespace kalvio::engine
{

bool rgba8ToMatBgra(cv::Mat& out, unsigned char* buffer, long long bufferSize, int width,
                    int height)
{
    if (width < 0 || height < 0 || bufferSize != static_cast<long long>(width) * height * 4) {
        return false;
    }
    out = cv::Mat(height, width, CV_8UC4, buffer);
    // A second header on the same memory keeps cvtColor from copying the
    // whole image first, as it does when source and destination are one object.
    cv::Mat alias(height, width, CV_8UC4, buffer);
    cv::cvtColor(out, alias, cv::COLOR_RGBA2BGRA);
    return true;
}

bool yv12ToMatBgr(cv::Mat& out, const unsigned char* buffer, long long bufferSize, int width,
                  int height)
{
    const long long ySize = static_cast<long long>(width) * height;
    const long long uSize = ySize / 4;
    if (width < 0 || height < 0 || bufferSize != ySize + uSize * 2) {
        return false;
    }
    out = cv::Mat(height, width, CV_8UC3);
    auto* pixels = out.ptr<cv::Vec3b>();
    for (long long i = 0; i < uSize; ++i) {
        const double u = static_cast<double>(buffer[ySize + i]) - 128.0;
        const double v = static_cast<double>(buffer[ySize + uSize + i]) - 128.0;
        for (long long j = 0; j < 4; ++j) {
            const long long p = 4 * i + j;
            const double y = buffer[p];
            const double c0 = y + 1.772 * u;
            const double c1 = (y + (-0.344) * u) + (-0.714) * v;
            const double c2 = y + 1.402 * v;
            // saturate_cast rounds to nearest, ties to even, then clamps to 0..255.
            pixels[p] = cv::Vec3b(cv::saturate_cast<uchar>(c0), cv::saturate_cast<uchar>(c1),
                                  cv::saturate_cast<uchar>(c2));
        }
    }
    return true;
}

bool matToRgba8(unsigned char* buffer, long long bufferSize, cv::Mat& imRGB)
{
    if (imRGB.dims > 0 && imRGB.elemSize() == 3) {
        // In 64 bits: the int product overflows from about 23,000 x 23,000
        // pixels and would let a short buffer through.
        if (bufferSize < static_cast<long long>(imRGB.rows) * imRGB.cols * 4) {
            return false;
        }
        cv::cvtColor(imRGB, imRGB, cv::COLOR_BGR2RGBA);
        std::memcpy(buffer, imRGB.data, static_cast<size_t>(imRGB.rows) * imRGB.cols * 4);
        return true;
    }
    const long long bytesPerPixel = imRGB.dims == 0 ? 0 : static_cast<long long>(imRGB.elemSize());
    const long long uSize = static_cast<long long>(imRGB.total()) * bytesPerPixel;
    if (bufferSize < uSize) {
        return false;
    }
    if (uSize > 0) {
        std::memcpy(buffer, imRGB.data, static_cast<size_t>(uSize));
    }
    return true;
}

} // namespace kalvio::engine
