// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/BoxBlur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kalvio
{

namespace
{

// One pass of a running-sum box filter over `count` pixels `stride` apart;
// pixels beyond either end count as transparent.
void boxLine(QRgb* first, int count, int stride, int r, std::vector<QRgb>& scratch)
{
    scratch.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        scratch[static_cast<size_t>(i)] = first[i * stride];
    }
    const int width = 2 * r + 1;
    int sum[4] = {0, 0, 0, 0};
    auto add = [&](int index, int sign) {
        if (index < 0 || index >= count) {
            return;
        }
        const QRgb p = scratch[static_cast<size_t>(index)];
        sum[0] += sign * qAlpha(p);
        sum[1] += sign * qRed(p);
        sum[2] += sign * qGreen(p);
        sum[3] += sign * qBlue(p);
    };
    for (int i = -r; i < r; ++i) {
        add(i, 1);
    }
    for (int i = 0; i < count; ++i) {
        add(i + r, 1);
        first[i * stride] = qRgba(sum[1] / width, sum[2] / width, sum[3] / width, sum[0] / width);
        add(i - r, -1);
    }
}

} // namespace

void BoxBlur::apply(QImage& image, double radius)
{
    if (radius <= 0 || image.isNull()) {
        return;
    }
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // A shadow blur radius spans about two standard deviations; three boxes of
    // half-width r have a variance of r * (r + 1).
    const int boxRadius = std::max(1, static_cast<int>(std::lround(radius / 2)));
    for (int pass = 0; pass < 3; ++pass) {
        blurRows(image, boxRadius);
        blurColumns(image, boxRadius);
    }
}

void BoxBlur::blurRows(QImage& image, int boxRadius)
{
    std::vector<QRgb> scratch;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        boxLine(row, image.width(), 1, boxRadius, scratch);
    }
}

void BoxBlur::blurColumns(QImage& image, int boxRadius)
{
    std::vector<QRgb> scratch;
    const int stride = static_cast<int>(image.bytesPerLine() / sizeof(QRgb));
    auto* base = reinterpret_cast<QRgb*>(image.bits());
    for (int x = 0; x < image.width(); ++x) {
        boxLine(base + x, image.height(), stride, boxRadius, scratch);
    }
}

} // namespace kalvio
