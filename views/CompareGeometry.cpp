// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/CompareGeometry.h"

#include <algorithm>
#include <cmath>

namespace kalvio
{

namespace
{

// Truncation toward zero that stays defined for values outside int64.
std::int64_t truncated(double value)
{
    constexpr double limit = 9.0e18;
    return static_cast<std::int64_t>(std::trunc(std::clamp(value, -limit, limit)));
}

} // namespace

CompareGeometry CompareGeometry::compute(QSizeF view, QSizeF image, std::int64_t slitPosition)
{
    CompareGeometry g;
    const double f = static_cast<double>(slitPosition) / 100.0;
    g.splitColumn = static_cast<double>(truncated(f * image.width()));
    if (image.width() < view.width() && image.height() < view.height()) {
        g.placeUnscaled(view, image);
    } else {
        g.placeScaled(view, image);
    }
    return g;
}

// The image is drawn one to one and centred; the right part starts one point
// after the left part, leaving the column for the slit line.
void CompareGeometry::placeUnscaled(QSizeF view, QSizeF image)
{
    const double p = splitColumn;
    const double iw = image.width();
    const double ih = image.height();
    const double ox = (view.width() - iw) / 2;
    const double oy = (view.height() - ih) / 2;
    scale = 1;
    displaySize = image;
    leftSource = QRectF(0, 0, p, ih);
    leftTarget = QRectF(ox, oy, p, ih);
    rightSource = QRectF(p + 1, 0, iw - p, ih);
    rightTarget = QRectF(ox + p + 1, oy, iw - p, ih);
    slitX = truncated(ox + p);
}

// Larger than the view: scaled to fit with the displayed size rounded up.
// Exactly as large in one direction: one to one. The parts meet without a gap.
void CompareGeometry::placeScaled(QSizeF view, QSizeF image)
{
    const double p = splitColumn;
    const double iw = image.width();
    const double ih = image.height();
    double k = 1;
    double dw = iw;
    double dh = ih;
    if (iw > view.width() || ih > view.height()) {
        k = std::min(view.width() / iw, view.height() / ih);
        dw = std::ceil(iw * k);
        dh = std::ceil(ih * k);
    }
    const double ox = (view.width() - dw) / 2;
    const double oy = (view.height() - dh) / 2;
    scale = k;
    displaySize = QSizeF(dw, dh);
    leftSource = QRectF(0, 0, p, ih);
    leftTarget = QRectF(ox, oy, k * p, dh);
    rightSource = QRectF(p + 1, 0, iw - p, ih);
    rightTarget = QRectF(ox + k * p, oy, dw - k * p, dh);
    slitX = truncated(ox + k * p);
}

} // namespace kalvio
