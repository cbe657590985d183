// SPDX-License-Identifier: GPL-3.0-or-later
// Where the compare picture puts the two parts of its image and the slit, for a
// view of a given size. Rectangles are (x, y, width, height) with the origin at
// the lower left and y growing upward: sources in image pixels, targets in view
// points. Pure computation; any thread.
#pragma once

#include <QRectF>
#include <QSizeF>
#include <cstdint>

namespace kalvio
{

struct CompareGeometry {
    // The split column: columns before it belong to the left part, columns
    // after it to the right part.
    double splitColumn = 0;
    // Image points per view point (1 when the image is not scaled).
    double scale = 1;
    // The displayed image size in view points.
    QSizeF displaySize;
    QRectF leftSource;
    QRectF leftTarget;
    QRectF rightSource;
    QRectF rightTarget;
    // The view column the slit line is drawn in.
    std::int64_t slitX = 0;

    // `image` is the reference size (the view's own size when there is no
    // image); `slitPosition` is in percent and is not clamped.
    static CompareGeometry compute(QSizeF view, QSizeF image, std::int64_t slitPosition);

private:
    void placeUnscaled(QSizeF view, QSizeF image);
    void placeScaled(QSizeF view, QSizeF image);
};

} // namespace kalvio
