// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/PictureCompareView.h"
#include "platform/MainThreadCall.h"

#include "platform/DropRules.h"

#include "views/CompareGeometry.h"
#include "views/ShadowedText.h"

#include <QCursor>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QUrl>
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

PictureCompareView::PictureCompareView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    setFocusPolicy(Qt::ClickFocus); // 1 and 0 zoom once the view was clicked
    mViewSize.set(QSizeF(size()));
}

void PictureCompareView::updateImage()
{
    const QSize bounds = size();
    if (bounds.width() <= 0 || bounds.height() <= 0) {
        return;
    }
    mViewSize.set(QSizeF(bounds));
    mDevicePixelRatio = devicePixelRatioF();
    const bool zoomed = mZoomed && !beforeImage().isNull();
    setImage(zoomed ? composeZoomed(bounds, devicePixelRatioF())
                    : compose(bounds, devicePixelRatioF()));
}

double PictureCompareView::zoomedPixelsPerPoint() const
{
    const QImage before = beforeImage();
    const QSize photo = mPhotoSize.get();
    const double copyScale =
        photo.isEmpty() || before.isNull() ? 1.0 : double(before.width()) / photo.width();
    // One photo pixel per device pixel.
    return copyScale * devicePixelRatioF();
}

void PictureCompareView::clampCenter(QSizeF view)
{
    const QImage before = beforeImage();
    if (before.isNull()) {
        return;
    }
    const double perPoint = zoomedPixelsPerPoint();
    const QSizeF visible = view * perPoint;
    auto clampAxis = [](double center, double visibleSize, double imageSize) {
        // A picture narrower than the view stays in its middle.
        if (visibleSize >= imageSize) {
            return imageSize / 2;
        }
        return std::clamp(center, visibleSize / 2, imageSize - visibleSize / 2);
    };
    mCenter = QPointF(clampAxis(mCenter.x(), visible.width(), before.width()),
                      clampAxis(mCenter.y(), visible.height(), before.height()));
}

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

QPointF PictureCompareView::imagePointAt(QPointF at) const
{
    const QImage before = beforeImage();
    if (before.isNull()) {
        return {-1, -1};
    }
    const QSizeF view(size());
    if (mZoomed) {
        const double perPoint = zoomedPixelsPerPoint();
        return QPointF(mCenter.x() + (at.x() - view.width() / 2) * perPoint,
                       mCenter.y() + (at.y() - view.height() / 2) * perPoint);
    }
    const CompareGeometry g = CompareGeometry::compute(view, QSizeF(before.size()), mSlitPosition);
    const QPointF origin((view.width() - g.displaySize.width()) / 2,
                         (view.height() - g.displaySize.height()) / 2);
    const QPointF point((at.x() - origin.x()) / g.scale, (at.y() - origin.y()) / g.scale);
    if (point.x() < 0 || point.y() < 0 || point.x() > before.width() ||
        point.y() > before.height()) {
        return {-1, -1};
    }
    return point;
}

void PictureCompareView::zoomToActualSize(QPointF at)
{
    const QImage before = beforeImage();
    if (before.isNull()) {
        return;
    }
    QPointF point = imagePointAt(at);
    if (point.x() < 0) {
        point = QPointF(before.width() / 2.0, before.height() / 2.0);
    }
    const bool was = mZoomed;
    mZoomed = true;
    // The photo point under `at` stays under it.
    const double perPoint = zoomedPixelsPerPoint();
    mCenter = QPointF(point.x() - (at.x() - width() / 2.0) * perPoint,
                      point.y() - (at.y() - height() / 2.0) * perPoint);
    updateImage();
    if (!was) {
        emit zoomChanged(true);
    }
}

void PictureCompareView::zoomToFit()
{
    if (!mZoomed) {
        return;
    }
    mZoomed = false;
    updateImage();
    emit zoomChanged(false);
}

void PictureCompareView::pan(QPointF delta)
{
    if (!mZoomed) {
        return;
    }
    mCenter -= delta * zoomedPixelsPerPoint();
    updateImage();
}

void PictureCompareView::requestUpdateImage()
{
    MainThreadCall::post(this, [this] { updateImage(); });
}

void PictureCompareView::setImage(const QImage& picture)
{
    mPicture = picture;
    update();
}

void PictureCompareView::setBeforeImage(const QImage& image)
{
    mBeforeImage.set(image, pixelScaleFor(image.size()));
}

void PictureCompareView::setAfterImage(const QImage& image)
{
    mAfterImage.set(image, pixelScaleFor(image.size()));
}

void PictureCompareView::clearAll()
{
    setBeforeImage(QImage());
    setAfterImage(QImage());
    setBeforeSize(QString());
    setAfterSize(QString());
    setMessage(QString());
}

// Device pixels per image pixel when `imageSize` is shown at the view's last
// known size.
double PictureCompareView::pixelScaleFor(QSize imageSize) const
{
    const QSizeF view = mViewSize.get();
    if (imageSize.isEmpty() || view.isEmpty()) {
        return 1.0;
    }
    return CompareGeometry::compute(view, QSizeF(imageSize), 0).scale * mDevicePixelRatio;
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
    // The slit line: one point wide, in the column the right part leaves free.
    painter.fillRect(QRectF(static_cast<double>(geometry.slitX), 0, 1, size.height()), Qt::white);
    drawTexts(painter, static_cast<double>(geometry.slitX), size.height());
    if (left.isNull() && right.isNull()) {
        drawMessage(painter, size);
    }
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

// Between compositions the last picture stays on show: scaled down to fit when
// the view has become smaller, centred and unscaled otherwise.
void PictureCompareView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kGray);
    if (mPicture.isNull()) {
        return;
    }
    QSizeF shown = QSizeF(mPicture.size()) / mPicture.devicePixelRatio();
    const QSizeF bounds(size());
    if (shown.width() > bounds.width() || shown.height() > bounds.height()) {
        shown.scale(bounds, Qt::KeepAspectRatio);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    }
    const QPointF topLeft((bounds.width() - shown.width()) / 2,
                          (bounds.height() - shown.height()) / 2);
    painter.drawImage(QRectF(topLeft, shown), mPicture);
}

void PictureCompareView::resizeEvent(QResizeEvent* event)
{
    mViewSize.set(QSizeF(event->size()));
    mDevicePixelRatio = devicePixelRatioF();
    QWidget::resizeEvent(event);
}

// A press starts tracking but does not move the slit: a click moves it to
// where the button is released.
void PictureCompareView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton && mZoomed) {
        mPanning = true;
        mPanFrom = event->position();
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    mTracking = true;
    mTrackWidth = width();
    event->accept();
}

void PictureCompareView::mouseMoveEvent(QMouseEvent* event)
{
    if (mPanning && (event->buttons() & Qt::MiddleButton)) {
        pan(event->position() - mPanFrom);
        mPanFrom = event->position();
        event->accept();
        return;
    }
    if (!mTracking || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    moveSlitTo(event->position().x());
    event->accept();
}

void PictureCompareView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton && mPanning) {
        mPanning = false;
        event->accept();
        return;
    }
    if (!mTracking || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    mTracking = false;
    moveSlitTo(event->position().x());
    event->accept();
}

void PictureCompareView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // The clicks before it moved the slit; a double click looks closely or
    // steps back.
    mTracking = false;
    if (mZoomed) {
        zoomToFit();
    } else {
        zoomToActualSize(event->position());
    }
    event->accept();
}

void PictureCompareView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_1) {
        const QPointF pointer = mapFromGlobal(QCursor::pos());
        zoomToActualSize(rect().contains(pointer.toPoint()) ? pointer : QPointF(rect().center()));
    } else if (event->key() == Qt::Key_0) {
        zoomToFit();
    } else {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

// Positions past the edges give values below 0 or above 100 on purpose.
void PictureCompareView::moveSlitTo(double x)
{
    if (mTrackWidth <= 0) {
        return;
    }
    const double percent = std::clamp(x / mTrackWidth * 100.0, -9.0e18, 9.0e18);
    mSlitPosition = static_cast<std::int64_t>(std::trunc(percent));
    updateImage();
}

bool PictureCompareView::acceptsDrop(const QMimeData* data)
{
    return DropRules::acceptsDrop(data);
}

QStringList PictureCompareView::droppedPaths(const QMimeData* data)
{
    return DropRules::droppedPaths(data);
}

void PictureCompareView::dragEnterEvent(QDragEnterEvent* event)
{
    mDropAcceptable = acceptsDrop(event->mimeData());
    if (mDropAcceptable) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void PictureCompareView::dragMoveEvent(QDragMoveEvent* event)
{
    if (mDropAcceptable) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void PictureCompareView::dropEvent(QDropEvent* event)
{
    mDropAcceptable = false;
    const QStringList paths = droppedPaths(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit filesDropped(paths);
}

} // namespace kalvio
