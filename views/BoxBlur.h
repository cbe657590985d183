// SPDX-License-Identifier: GPL-3.0-or-later
// A soft blur for text shadows: three box blurs in a row come close to a
// Gaussian. Works on premultiplied 32-bit images in place. Any thread.
#pragma once

#include <QImage>

namespace kalvio
{

class BoxBlur
{
public:
    // Blurs `image` (Format_ARGB32_Premultiplied) with a Gaussian-like kernel
    // whose extent matches a shadow blur radius of `radius` pixels.
    static void apply(QImage& image, double radius);

private:
    static void blurRows(QImage& image, int boxRadius);
    static void blurColumns(QImage& image, int boxRadius);
};

} // namespace kalvio
