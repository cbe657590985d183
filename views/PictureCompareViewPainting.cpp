// SPDX-License-Identifier: GPL-3.0-or-later
// The compare view's painting: the picture it shows is composed off the
// screen (both halves, the slit, the labels, a message) and only drawn in
// paintEvent, so a slit drag repaints a finished picture.
#include "views/CompareGeometry.h"
#include "views/PictureCompareView.h"
#include "views/ShadowedText.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kalvio
{

namespace
{

const QColor kGray = QColor::fromRgbF(0.5, 0.5, 0.5);

// The compare picture is laid out with y growing upward from the bottom edge;
// Qt's y grows downward from the top.
QRectF flipped(const QRectF& rect, double height)
{
    return QRectF(rect.x(), height - rect.y() - rect.height(), rect.width(), rect.height());
}

// Fills the columns [x, x + width) over the whole height; nothing when the
// width is not positive.
void fillColumns(QPainter& painter, double x, double width, double height)
{
    if (width > 0) {
        painter.fillRect(QRectF(x, 0, width, height), kGray);
    }
}

// Draws `source` (pixels of the image, origin lower left) into `target` (view
// points, origin lower left) from the image's prepared copy. Parts of the
// source outside the image draw nothing.
void drawPart(QPainter& painter, const DisplayImage::Prepared& image, QRectF source, QRectF target,
              double canvasHeight)
{
    if (image.copy.isNull() || source.width() <= 0 || source.height() <= 0 || target.width() <= 0 ||
        target.height() <= 0) {
        return;
    }
    const QSizeF imageSize = image.sourceSize;
    source = flipped(source, imageSize.height());
    target = flipped(target, canvasHeight);
    const QRectF clipped = source & QRectF(QPointF(0, 0), imageSize);
    if (clipped.isEmpty()) {
        return;
    }
    const double sx = target.width() / source.width();
    const double sy = target.height() / source.height();
    const QRectF clippedTarget(target.x() + (clipped.x() - source.x()) * sx,
                               target.y() + (clipped.y() - source.y()) * sy, clipped.width() * sx,
                               clipped.height() * sy);
    const double cx = image.copy.width() / imageSize.width();
    const double cy = image.copy.height() / imageSize.height();
    const QRectF copySource(clipped.x() * cx, clipped.y() * cy, clipped.width() * cx,
                            clipped.height() * cy);
    painter.drawImage(clippedTarget, image.copy, copySource);
}

QFont labelFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    // Sizes are in points of the view, which are device-independent pixels.
    font.setPixelSize(12);
    return font;
}

ShadowedText labelText(const QString& text)
{
    ShadowedText label(text, labelFont(), Qt::white);
    label.setShadow(Qt::black, QPointF(1, 1), 0);
    return label;
}

double truncatedWidth(const ShadowedText& text)
{
    return std::trunc(text.size().width());
}

} // namespace

QImage PictureCompareView::composeZoomed(QSize size, double dpr)
{
    const QImage left = beforeImage();
    const QImage right = afterImage();
    QImage canvas(size * dpr, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) {
        return {};
    }
    canvas.setDevicePixelRatio(dpr);
    canvas.fill(kGray);
    clampCenter(QSizeF(size));
    const double perPoint = zoomedPixelsPerPoint();
    // The part of the before picture the whole view shows, in its pixels.
    const QRectF shown(mCenter.x() - size.width() * perPoint / 2,
                       mCenter.y() - size.height() * perPoint / 2, size.width() * perPoint,
                       size.height() * perPoint);
    const double slitX =
        std::clamp(std::trunc(size.width() * mSlitPosition / 100.0), 0.0, double(size.width()));
    QPainter painter(&canvas);
    // Both halves map the same photo pixels to the same view points.
    auto drawHalf = [&](const QImage& image, double fromX, double toX) {
        if (image.isNull() || toX <= fromX) {
            return;
        }
        const double sx = double(image.width()) / left.width();
        const double sy = double(image.height()) / left.height();
        const QRectF target(fromX, 0, toX - fromX, size.height());
        const QRectF source((shown.x() + fromX * perPoint) * sx, shown.y() * sy,
                            (toX - fromX) * perPoint * sx, shown.height() * sy);
        const QRectF inside = source & QRectF(QPointF(0, 0), QSizeF(image.size()));
        if (inside.isEmpty()) {
            return;
        }
        const QRectF clippedTarget(target.x() + (inside.x() - source.x()) / (perPoint * sx),
                                   target.y() + (inside.y() - source.y()) / (perPoint * sy),
                                   inside.width() / (perPoint * sx),
                                   inside.height() / (perPoint * sy));
        painter.drawImage(clippedTarget, image, inside);
    };
    drawHalf(left, 0, slitX);
    drawHalf(right, slitX + 1, size.width());
    painter.fillRect(QRectF(slitX, 0, 1, size.height()), Qt::white);
    drawTexts(painter, slitX, size.height());
    return canvas;
}

QImage PictureCompareView::compose(QSize size, double dpr)
{
    const QImage left = beforeImage();
    const QImage right = afterImage();
    const QSizeF reference = !left.isNull()    ? QSizeF(left.size())
                             : !right.isNull() ? QSizeF(right.size())
                                               : QSizeF(size);
    const CompareGeometry geometry =
        CompareGeometry::compute(QSizeF(size), reference, mSlitPosition);
    QImage canvas(size * dpr, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) {
        return {};
    }
    canvas.setDevicePixelRatio(dpr);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    drawHalves(painter, geometry, size, dpr);
    // A message (why a photo has no picture, that it is loading) stands
    // alone: a slit and labels through its words would compare nothing.
    if (left.isNull() && right.isNull() && !message().isEmpty()) {
        drawMessage(painter, size);
        return canvas;
    }
    // The slit line: one point wide, in the column the right part leaves free.
    painter.fillRect(QRectF(static_cast<double>(geometry.slitX), 0, 1, size.height()), Qt::white);
    drawTexts(painter, static_cast<double>(geometry.slitX), size.height());
    return canvas;
}

void PictureCompareView::drawHalves(QPainter& painter, const CompareGeometry& geometry, QSize size,
                                    double dpr)
{
    const double x = static_cast<double>(geometry.slitX);
    const double w = size.width();
    const double h = size.height();
    const double pixelScale = geometry.scale * dpr;
    const DisplayImage::Prepared right = mAfterImage.prepared(pixelScale);
    if (!right.copy.isNull()) {
        fillColumns(painter, x, w - x, h);
        drawPart(painter, right, geometry.rightSource, geometry.rightTarget, h);
    } else {
        fillColumns(painter, 0, w, h);
    }
    const DisplayImage::Prepared left = mBeforeImage.prepared(pixelScale);
    if (!left.copy.isNull()) {
        fillColumns(painter, 0, x - 1, h);
        drawPart(painter, left, geometry.leftSource, geometry.leftTarget, h);
    } else {
        fillColumns(painter, 0, x, h);
    }
}

// Labels sit 3 points above the bottom edge, or 23 when a size text takes the
// lower place; "Before" ends 5 points left of the slit, "After" starts 5
// points right of it.
void PictureCompareView::drawTexts(QPainter& painter, double slitX, int height) const
{
    const double h = height;
    const ShadowedText before = labelText(tr("Before"));
    const double beforeX = slitX - truncatedWidth(before) - 5;
    const ShadowedText beforeSizeText = labelText(beforeSize());
    if (!beforeSizeText.text().isEmpty()) {
        before.draw(painter, QPointF(beforeX, h - 23));
        beforeSizeText.draw(painter, QPointF(slitX - truncatedWidth(beforeSizeText) - 5, h - 3));
    } else {
        before.draw(painter, QPointF(beforeX, h - 3));
    }
    const ShadowedText after = labelText(tr("After"));
    const ShadowedText afterSizeText = labelText(afterSize());
    if (!afterSizeText.text().isEmpty()) {
        after.draw(painter, QPointF(slitX + 5, h - 23));
        afterSizeText.draw(painter, QPointF(slitX + 5, h - 3));
    } else {
        after.draw(painter, QPointF(slitX + 5, h - 3));
    }
}

void PictureCompareView::drawMessage(QPainter& painter, QSize size) const
{
    const QString text = message();
    if (text.isEmpty()) {
        return;
    }
    QFont font = labelFont();
    font.setPixelSize(14);
    painter.setFont(font);
    const QRectF box(24, 24, size.width() - 48, size.height() - 48);
    // A shadow keeps the words readable on the grey whatever the theme.
    painter.setPen(Qt::black);
    painter.drawText(box.translated(1, 1), Qt::AlignCenter | Qt::TextWordWrap, text);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, text);
}

} // namespace kalvio
