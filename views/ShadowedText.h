// SPDX-License-Identifier: GPL-3.0-or-later
// One line of text with a drop shadow, the way the image views draw their
// labels. Positions are in Qt's coordinates (y grows downward); the text box is
// as wide as the text's advance and as high as the font's ascent plus descent.
// Main thread (text layout uses the application's fonts).
#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace kalvio
{

class ShadowedText
{
public:
    ShadowedText(QString text, QFont font, QColor color = Qt::white);

    // `offset` moves the shadow (y downward); a blur radius of 0 gives a hard
    // shadow.
    void setShadow(QColor color, QPointF offset, double blurRadius);

    const QString& text() const { return mText; }
    QColor color() const { return mColor; }
    const QFont& font() const { return mFont; }
    QSizeF size() const;

    // Draws the shadow, then the text, with the text box's lower-left corner at
    // `bottomLeft`.
    void draw(QPainter& painter, QPointF bottomLeft) const;

private:
    void drawHardShadow(QPainter& painter, QPointF baseline) const;
    void drawSoftShadow(QPainter& painter, QPointF baseline) const;

    QString mText;
    QFont mFont;
    QColor mColor;
    QColor mShadowColor = Qt::transparent;
    QPointF mShadowOffset;
    double mShadowBlur = 0;
};

} // namespace kalvio
