// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/ShadowedText.h"

#include "views/BoxBlur.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <cmath>
#include <utility>

namespace kalvio
{

// Measures and paints one line of text with an optional shadow. draw() converts the lower-left
// corner of the text box into a baseline, paints the shadow from it and then the text on top. A
// shadow appears only if setShadow() was called before draw(), since the default shadow colour is
// transparent.
ShadowedText::ShadowedText(QString text, QFont font, QColor color)
    : mText(std::move(text)), mFont(std::move(font)), mColor(color)
{
}

void ShadowedText::setShadow(QColor color, QPointF offset, double blurRadius)
{
    mShadowColor = color;
    mShadowOffset = offset;
    mShadowBlur = blurRadius;
}

QSizeF ShadowedText::size() const
{
    const QFontMetricsF metrics(mFont);
    // The shadow is not counted, so it may reach outside this box.
    return QSizeF(metrics.horizontalAdvance(mText), metrics.ascent() + metrics.descent());
}

void ShadowedText::draw(QPainter& painter, QPointF bottomLeft) const
{
    if (mText.isEmpty()) {
        return;
    }
    // drawText() places text by its baseline, which lies one descent above the box's bottom:
    // bottom 43 with descent 3 gives baseline 40.
    const QPointF baseline(bottomLeft.x(), bottomLeft.y() - QFontMetricsF(mFont).descent());
    painter.save();
    painter.setFont(mFont);
    if (mShadowColor.alpha() != 0) {
        if (mShadowBlur > 0) {
            drawSoftShadow(painter, baseline);
        } else {
            drawHardShadow(painter, baseline);
        }
    }
    painter.setPen(mColor);
    painter.drawText(baseline, mText);
    painter.restore();
}

void ShadowedText::drawHardShadow(QPainter& painter, QPointF baseline) const
{
    painter.setPen(mShadowColor);
    painter.drawText(baseline + mShadowOffset, mText);
}

// The shadow is drawn into a small image of its own, blurred there and then
// laid under the text, at the device's pixel density.
void ShadowedText::drawSoftShadow(QPainter& painter, QPointF baseline) const
{
    const double dpr = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    // Room on each side for the blur to fade out instead of being cut off at the image edge; a
    // radius of 4 gives 9.
    const double margin = std::ceil(mShadowBlur * 2) + 1;
    const QSizeF box = size();
    const QFontMetricsF metrics(mFont);
    // The image is sized in device pixels: a box 100 wide with margin 9 at ratio 2 needs 236.
    QImage shadow(static_cast<int>(std::ceil((box.width() + 2 * margin) * dpr)),
                  static_cast<int>(std::ceil((box.height() + 2 * margin) * dpr)),
                  QImage::Format_ARGB32_Premultiplied);
    // QImage is null when its size is invalid or allocation fails; the shadow is then dropped, and
    // draw() still paints the text.
    if (shadow.isNull()) {
        return;
    }
    shadow.setDevicePixelRatio(dpr);
    shadow.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the blur works on the image's pixels.
        QPainter p(&shadow);
        p.setFont(mFont);
        p.setPen(mShadowColor);
        p.drawText(QPointF(margin, margin + metrics.ascent()), mText);
    }
    BoxBlur::apply(shadow, mShadowBlur * dpr);
    // Undoes the placement inside the image, where the baseline starts at (margin, margin +
    // ascent), so the shadow falls exactly under the text before the offset moves it.
    const QPointF topLeft(baseline.x() - margin, baseline.y() - metrics.ascent() - margin);
    painter.drawImage(topLeft + mShadowOffset, shadow);
}

} // namespace kalvio
