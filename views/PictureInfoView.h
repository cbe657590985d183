// SPDX-License-Identifier: GPL-3.0-or-later
// The picture information strip: up to three centred lines of white, shadowed
// text describing the selected photo (exposure; camera and lens; pixel size),
// formatted afresh from the image properties dictionary on every repaint.
//
// Threads: main thread only.
#pragma once

#include "views/ShadowedText.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <cstdint>
#include <optional>

namespace kalvio
{

class PictureInfoView : public QWidget
{
    Q_OBJECT

public:
    // A line as the last repaint drew it; `bottomLeft` is the lower-left
    // corner of its text box in widget coordinates.
    struct DrawnLine {
        QString text;
        int fontSize = 0;
        QPointF bottomLeft;
    };

    explicit PictureInfoView(QWidget* parent = nullptr);

    // Neither redraws.
    bool useLightBackground() const { return mUseLightBackground; }
    void setUseLightBackground(bool on) { mUseLightBackground = on; }
    bool logMetadata() const { return mLogMetadata; }
    void setLogMetadata(bool on) { mLogMetadata = on; }

    // The properties of the source photo; nullopt when nothing is selected
    // (only the background shows). Does not redraw.
    std::optional<QVariantMap> metadata() const { return mMetadata; }
    void setMetadata(std::optional<QVariantMap> metadata) { mMetadata = std::move(metadata); }

    // The lines as last built; rebuilt on every repaint.
    QString labelLine1() const { return mLabelLine1; }
    void setLabelLine1(const QString& text) { mLabelLine1 = text; }
    QString labelLine2() const { return mLabelLine2; }
    void setLabelLine2(const QString& text) { mLabelLine2 = text; }
    QString labelLine3() const { return mLabelLine3; }
    void setLabelLine3(const QString& text) { mLabelLine3 = text; }
    QString labelLine1short() const { return mLabelLine1short; }
    void setLabelLine1short(const QString& text) { mLabelLine1short = text; }
    QString labelLine2short() const { return mLabelLine2short; }
    void setLabelLine2short(const QString& text) { mLabelLine2short = text; }

    // Lengths (UTF-16 units) of the three lines as last drawn.
    std::int32_t lable1Len() const { return mLable1Len; }
    std::int32_t lable2Len() const { return mLable2Len; }
    std::int32_t lable3Len() const { return mLable3Len; }

    // Recomputes the five line texts from the dictionary, and logs
    // the dictionaries first when logMetadata() is on.
    void buildLineStrings();
    // The line style: white label font at `fontSize` points with
    // a soft black shadow.
    // White with a dark shadow on the dark background; near black with a
    // light one on the light background, so the text stays readable on both.
    static ShadowedText setupAttributes(const QString& text, float fontSize,
                                        bool lightBackground = false);
    // Any thread. See PictureInfoLines::rational.
    static QString rational(double value, std::int64_t maxDenominator);

    // What the last repaint drew, top line first.
    QList<DrawnLine> drawnLines() const { return mDrawnLines; }

    // Has the view repaint soon.
    void requestRedraw();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void logDictionaries(const QVariantMap& metadata) const;
    void clearTexts();
    void shiftLinesUp();
    QList<DrawnLine> layOutLines(QSizeF size);

    bool mUseLightBackground = false;
    bool mLogMetadata = false;
    std::optional<QVariantMap> mMetadata;
    std::int32_t mLable1Len = 0;
    std::int32_t mLable2Len = 0;
    std::int32_t mLable3Len = 0;
    QString mLabelLine1;
    QString mLabelLine2;
    QString mLabelLine3;
    QString mLabelLine1short;
    QString mLabelLine2short;
    QList<DrawnLine> mDrawnLines;
};

} // namespace kalvio
