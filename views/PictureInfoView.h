// SPDX-License-Identifier: GPL-3.0-or-later
// The picture information strip: up to three centred lines of white, shadowed
// text describing the selected photo (exposure; camera and lens; pixel size),
// formatted afresh from the image properties dictionary on every repaint.
//
// Threads: the dictionary and the five line texts may be set and read from any
// thread (the renderer sets the dictionary in the background); setting them
// does not redraw. requestRedraw() may be called from any thread. Everything
// else is main-thread only.
#pragma once

#include "views/LockedValue.h"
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

    // Main thread. Neither redraws.
    bool useLightBackground() const { return mUseLightBackground; }
    void setUseLightBackground(bool on) { mUseLightBackground = on; }
    bool logMetadata() const { return mLogMetadata; }
    void setLogMetadata(bool on) { mLogMetadata = on; }

    // Any thread. The properties of the source photo; nullopt when nothing is
    // selected (only the background shows).
    std::optional<QVariantMap> metadata() const { return mMetadata.get(); }
    void setMetadata(std::optional<QVariantMap> metadata) { mMetadata.set(std::move(metadata)); }

    // Any thread. The lines as last built; rebuilt on every repaint.
    QString labelLine1() const { return mLabelLine1.get(); }
    void setLabelLine1(const QString& text) { mLabelLine1.set(text); }
    QString labelLine2() const { return mLabelLine2.get(); }
    void setLabelLine2(const QString& text) { mLabelLine2.set(text); }
    QString labelLine3() const { return mLabelLine3.get(); }
    void setLabelLine3(const QString& text) { mLabelLine3.set(text); }
    QString labelLine1short() const { return mLabelLine1short.get(); }
    void setLabelLine1short(const QString& text) { mLabelLine1short.set(text); }
    QString labelLine2short() const { return mLabelLine2short.get(); }
    void setLabelLine2short(const QString& text) { mLabelLine2short.set(text); }

    // Main thread. Lengths (UTF-16 units) of the three lines as last drawn.
    std::int32_t lable1Len() const { return mLable1Len; }
    std::int32_t lable2Len() const { return mLable2Len; }
    std::int32_t lable3Len() const { return mLable3Len; }

    // Main thread. Recomputes the five line texts from the dictionary, and logs
    // the dictionaries first when logMetadata() is on.
    void buildLineStrings();
    // Main thread. The line style: white label font at `fontSize` points with
    // a soft black shadow.
    // White with a dark shadow on the dark background; near black with a
    // light one on the light background, so the text stays readable on both.
    static ShadowedText setupAttributes(const QString& text, float fontSize,
                                        bool lightBackground = false);
    // Any thread. See PictureInfoLines::rational.
    static QString rational(double value, std::int64_t maxDenominator);

    // Main thread. What the last repaint drew, top line first.
    QList<DrawnLine> drawnLines() const { return mDrawnLines; }

    // Any thread: has the main thread repaint the view soon.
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
    LockedValue<std::optional<QVariantMap>> mMetadata;
    std::int32_t mLable1Len = 0;
    std::int32_t mLable2Len = 0;
    std::int32_t mLable3Len = 0;
    LockedValue<QString> mLabelLine1;
    LockedValue<QString> mLabelLine2;
    LockedValue<QString> mLabelLine3;
    LockedValue<QString> mLabelLine1short;
    LockedValue<QString> mLabelLine2short;
    QList<DrawnLine> mDrawnLines;
};

} // namespace kalvio
