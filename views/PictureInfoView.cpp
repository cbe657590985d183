// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/PictureInfoView.h"
#include "platform/MainThreadCall.h"

#include "platform/SystemLog.h"
#include "views/PictureInfoLines.h"
#include "views/VariantDescription.h"

#include <QFontDatabase>
#include <QPainter>

namespace kalvio
{

namespace
{

// Paints the strip of centred text lines for the selected photo. Each paint event fills the
// background, rebuilds the five label texts from the metadata, moves the lines up when the first
// is empty, lays them out and draws the result. That order matters, because each step reads label
// members the step before it wrote. Layout and drawing both style their text through
// setupAttributes(), so the measured boxes fit what is painted.
const QColor kLightGray = QColor::fromRgbF(2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0);
const QColor kDarkGray = QColor::fromRgbF(1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0);

std::int32_t lengthOf(const QString& text)
{
    return static_cast<std::int32_t>(text.size());
}

} // namespace

PictureInfoView::PictureInfoView(QWidget* parent) : QWidget(parent)
{
    // Qt does not erase the widget before paintEvent() with this attribute, so paintEvent() must
    // cover the whole rectangle itself; pixels it skipped would keep stale content.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureInfoView::requestRedraw()
{
    // update() only schedules a paint event, and the texts are rebuilt in that event. The setters
    // for metadata and background do not redraw, so a change shows once this has been called.
    MainThreadCall::post(this, [this] { update(); });
}

QString PictureInfoView::rational(double value, std::int64_t maxDenominator)
{
    return PictureInfoLines::rational(value, maxDenominator);
}

ShadowedText PictureInfoView::setupAttributes(const QString& text, float fontSize,
                                              bool lightBackground)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // The size is in pixels, so it does not follow the screen's logical DPI. setPixelSize() takes
    // an int, hence the rounding.
    font.setPixelSize(qRound(fontSize));
    if (lightBackground) {
        ShadowedText styled(text, font, QColor(0x1a, 0x1a, 0x1a));
        styled.setShadow(QColor(255, 255, 255, 160), QPointF(1, 1), 2);
        return styled;
    }
    ShadowedText styled(text, font, Qt::white);
    styled.setShadow(Qt::black, QPointF(3, 2), 4);
    return styled;
}

void PictureInfoView::buildLineStrings()
{
    const QVariantMap properties = metadata().value_or(QVariantMap());
    // paintEvent() comes through here, so with logging on the dictionaries are written again on
    // every repaint.
    if (mLogMetadata) {
        logDictionaries(properties);
    }
    const PictureInfoLines lines = PictureInfoLines::build(properties);
    setLabelLine1(lines.line1);
    setLabelLine2(lines.line2);
    setLabelLine3(lines.line3);
    setLabelLine1short(lines.line1short);
    setLabelLine2short(lines.line2short);
}

void PictureInfoView::logDictionaries(const QVariantMap& metadata) const
{
    const std::pair<const char*, const char*> parts[] = {
        {PropertyKey::kTiffDictionary, "tiff- "},
        {PropertyKey::kExifAuxDictionary, "exifAux- "},
        {PropertyKey::kExifDictionary, "exif- "},
    };
    for (const auto& [key, prefix] : parts) {
        const QVariant dictionary = metadata.value(QLatin1String(key));
        // A missing key gives an invalid QVariant, which fails this test and is skipped. Top-level
        // values such as the pixel size are not logged.
        if (dictionary.typeId() == QMetaType::QVariantMap) {
            systemLog(QLatin1String(prefix) + VariantDescription::describe(dictionary));
        }
    }
}

void PictureInfoView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), mUseLightBackground ? kLightGray : kDarkGray);
    if (!metadata()) {
        // The texts and drawn lines are emptied too, so that the accessors do not report the
        // previous photo.
        clearTexts();
        mDrawnLines.clear();
        return;
    }
    buildLineStrings();
    // This must follow buildLineStrings(), which refills all the labels, and precede
    // layOutLines(), which reads them.
    if (labelLine1().isEmpty()) {
        shiftLinesUp();
    }
    mDrawnLines = layOutLines(QSizeF(size()));
    for (const DrawnLine& line : std::as_const(mDrawnLines)) {
        // Layout measured with the default dark-background style. Only colours and shadow differ
        // between the styles, not the font, so the positions hold for both.
        setupAttributes(line.text, static_cast<float>(line.fontSize), mUseLightBackground)
            .draw(painter, line.bottomLeft);
    }
}

void PictureInfoView::clearTexts()
{
    for (QString* text :
         {&mLabelLine1, &mLabelLine2, &mLabelLine3, &mLabelLine1short, &mLabelLine2short}) {
        text->clear();
    }
}

// Without exposure data the camera line moves to the top and the size below it.
void PictureInfoView::shiftLinesUp()
{
    // Copying from the top down reads each label before it is overwritten; the reverse order would
    // put the pixel size on both lines.
    setLabelLine1(labelLine2());
    setLabelLine2(labelLine3());
    setLabelLine3(QString());
}

// Line 1 sits just above the middle; each further line is one line height
// lower, overlapping the one above by a point. Lines too wide for the view
// give way to their short forms; line 3 is left out when it would not start
// above the bottom edge. Heights are computed upward from the bottom edge and
// turned into widget coordinates at the end.
QList<PictureInfoView::DrawnLine> PictureInfoView::layOutLines(QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    const QString line3 = labelLine3();
    mLable1Len = lengthOf(labelLine1());
    mLable2Len = lengthOf(labelLine2());
    mLable3Len = lengthOf(line3);
    ShadowedText text1 = setupAttributes(labelLine1(), 14);
    ShadowedText text2 = setupAttributes(labelLine2(), 12);
    const ShadowedText text3 = setupAttributes(line3, 12);
    if (text2.size().width() > w) {
        text2 = setupAttributes(labelLine2short(), 12);
        mLable2Len = lengthOf(text2.text());
    }
    if (text1.size().width() > w) {
        setLabelLine1(labelLine1short());
        mLable1Len = lengthOf(labelLine1());
        text1 = setupAttributes(labelLine1(), 14);
    }
    const double y1 = text1.size().height() / 6 + (h - 2) / 2;
    const double y2 = y1 - (text2.size().height() - 1);
    // Both entries are present even when a text is empty; ShadowedText::draw() returns at once for
    // those.
    QList<DrawnLine> lines{
        {text1.text(), 14, QPointF((w - text1.size().width()) / 2, h - y1)},
        {text2.text(), 12, QPointF((w - text2.size().width()) / 2, h - y2)},
    };
    if (!line3.isEmpty()) {
        const double y3 = y2 - (text3.size().height() - 1);
        if (y3 > 0) {
            lines.append({line3, 12, QPointF((w - text3.size().width()) / 2, h - y3)});
        }
    }
    return lines;
}

} // namespace kalvio
