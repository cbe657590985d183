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

// Turns the view's state and the user's input into one finished picture that is later only
// painted. Mouse, key and zoom handlers change the slit, the zoom flag or the centre, then call
// updateImage(), which composes a new picture and hands it to setImage(); paintEvent() draws just
// that picture. The image and text setters redraw nothing, so a caller sets what it needs and then
// calls updateImage() or requestUpdateImage(). While zoomed, mCenter is in pixels of the "before"
// picture and has to be rescaled when another copy of that picture arrives.
const QColor kGray = QColor::fromRgbF(0.5, 0.5, 0.5);

} // namespace

PictureCompareView::PictureCompareView(QWidget* parent) : QWidget(parent)
{
    // Promises Qt that paintEvent() covers every pixel, since Qt then no longer erases the
    // background; the full grey fill there keeps the promise.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    // Tab reaches the view too: the arrow keys move the slit, 1 and 0 zoom.
    setFocusPolicy(Qt::StrongFocus);
}

void PictureCompareView::updateImage()
{
    const QSize bounds = size();
    if (bounds.width() <= 0 || bounds.height() <= 0) {
        return;
    }
    // Zooming needs the "before" picture, whose pixels are the unit of mCenter. Without one the
    // fitted layout is shown, but mZoomed stays set, so the close look resumes once a picture is
    // there.
    const bool zoomed = mZoomed && !beforeImage().isNull();
    setImage(zoomed ? composeZoomed(bounds, devicePixelRatioF())
                    : compose(bounds, devicePixelRatioF()));
}

double PictureCompareView::zoomedPixelsPerPoint() const
{
    const QImage before = beforeImage();
    const QSize photo = mPhotoSize;
    // The copy may be smaller than the photo. A 6000 pixel wide photo with a 1500 pixel copy on a
    // screen of ratio 2 gives 0.25 * 2 = 0.5 copy pixels per view point.
    const double copyScale =
        photo.isEmpty() || before.isNull() ? 1.0 : double(before.width()) / photo.width();
    // One photo pixel per device pixel.
    return copyScale * devicePixelRatioF();
}

// Keeps the visible part inside the picture. composeZoomed() calls it before it draws, so
// zoomToActualSize() and pan() may set mCenter without checking it.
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
            // Returning here also keeps the bounds of std::clamp in order, as a lower bound above
            // the upper one is undefined.
            return imageSize / 2;
        }
        // With 400 of 1000 pixels visible, the centre may lie from 200 to 800.
        return std::clamp(center, visibleSize / 2, imageSize - visibleSize / 2);
    };
    mCenter = QPointF(clampAxis(mCenter.x(), visible.width(), before.width()),
                      clampAxis(mCenter.y(), visible.height(), before.height()));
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
        // Offsets count from the middle of the view: with the centre at 500, a view 400 points
        // wide and 0.5 pixels per point, x = 300 gives 500 + 100 * 0.5 = 550.
        return QPointF(mCenter.x() + (at.x() - view.width() / 2) * perPoint,
                       mCenter.y() + (at.y() - view.height() / 2) * perPoint);
    }
    const CompareGeometry g = CompareGeometry::compute(view, QSizeF(before.size()), mSlitPosition);
    // The fitted picture is centred, so the margin comes off before the division by the scale
    // turns view points into image pixels.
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
    // Has to run before mZoomed changes, because imagePointAt() reads the point from the layout
    // still on show.
    QPointF point = imagePointAt(at);
    if (point.x() < 0) {
        // A position beside the picture has no photo point to keep, so the middle of the photo is
        // used.
        point = QPointF(before.width() / 2.0, before.height() / 2.0);
    }
    const bool was = mZoomed;
    mZoomed = true;
    // The photo point under `at` stays under it.
    const double perPoint = zoomedPixelsPerPoint();
    // The zoomed formula of imagePointAt() solved for the centre. Near an edge clampCenter() may
    // still shift the result.
    mCenter = QPointF(point.x() - (at.x() - width() / 2.0) * perPoint,
                      point.y() - (at.y() - height() / 2.0) * perPoint);
    updateImage();
    // Zooming again while already zoomed moves the centre but sends no second signal.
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
    // Subtracted because the picture follows the drag: moving it to the right brings what lies
    // further left to the middle.
    mCenter -= delta * zoomedPixelsPerPoint();
    updateImage();
}

void PictureCompareView::requestUpdateImage()
{
    // The state is read when the call runs, not when it is posted, so values set in between are
    // included.
    MainThreadCall::post(this, [this] { updateImage(); });
}

void PictureCompareView::setImage(const QImage& picture)
{
    mPicture = picture;
    update();
}

void PictureCompareView::setBeforeImage(const QImage& image)
{
    DisplayImage shown;
    shown.set(image, displayTarget().pixelScaleFor(image.size()));
    // Goes through the other overload so that mCenter is rescaled in one place.
    setBeforeImage(std::move(shown));
}

void PictureCompareView::setBeforeImage(DisplayImage image)
{
    // The same photo in another copy (its full size arriving for a zoom):
    // the point looked at stays the same point of the photo.
    const QSize was = mBeforeImage.image().size();
    mBeforeImage = std::move(image);
    const QSize now = mBeforeImage.image().size();
    // With a 1500 pixel wide copy replaced by one of 6000, a centre at x = 300 becomes 1200. An
    // empty size on either side leaves the centre alone, which also avoids dividing by zero.
    if (!was.isEmpty() && !now.isEmpty() && was != now) {
        mCenter = QPointF(mCenter.x() * now.width() / was.width(),
                          mCenter.y() * now.height() / was.height());
    }
}

void PictureCompareView::setAfterImage(const QImage& image)
{
    // mCenter needs no change here, as it counts in "before" pixels and composeZoomed() converts
    // them for the other half.
    mAfterImage.set(image, displayTarget().pixelScaleFor(image.size()));
}

void PictureCompareView::clearAll()
{
    // Nothing is redrawn until updateImage() runs. The slit position, the photo size and the zoom
    // flag keep their values.
    setBeforeImage(QImage());
    setAfterImage(QImage());
    setBeforeSize(QString());
    setAfterSize(QString());
    setMessage(QString());
}

DisplayTarget PictureCompareView::displayTarget() const
{
    return {QSizeF(size()), devicePixelRatioF()};
}

double DisplayTarget::pixelScaleFor(QSize imageSize) const
{
    if (imageSize.isEmpty() || view.isEmpty()) {
        return 1.0;
    }
    // drawHalves() asks for its copies at the same product of scale and pixel ratio, so a copy
    // prepared for this target fits what it draws.
    return CompareGeometry::compute(view, QSizeF(imageSize), 0).scale * devicePixelRatio;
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
    // Size in view points: a picture 1600 pixels wide at ratio 2 takes up 800.
    QSizeF shown = QSizeF(mPicture.size()) / mPicture.devicePixelRatio();
    const QSizeF bounds(size());
    if (shown.width() > bounds.width() || shown.height() > bounds.height()) {
        shown.scale(bounds, Qt::KeepAspectRatio);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    }
    const QPointF topLeft((bounds.width() - shown.width()) / 2,
                          (bounds.height() - shown.height()) / 2);
    painter.drawImage(QRectF(topLeft, shown), mPicture);
    if (hasFocus()) {
        // Reached from the keyboard (Tab), the arrow keys move the slit:
        // the frame says where the keys go.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        // Half of the 2 point pen falls on each side of the line, so moving it in by 1 keeps the
        // whole frame visible.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void PictureCompareView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void PictureCompareView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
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
    // The width at the press serves the whole drag wherever moveSlitTo() measures against the view
    // instead of the fitted photo.
    mTrackWidth = width();
    event->accept();
}

void PictureCompareView::mouseMoveEvent(QMouseEvent* event)
{
    // Move events report held buttons in buttons(); button() is empty for them.
    if (mPanning && (event->buttons() & Qt::MiddleButton)) {
        pan(event->position() - mPanFrom);
        // pan() has already applied this step, so the next one must count from here and not from
        // the press.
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
    // The second release of a double click ends here, because mouseDoubleClickEvent() has cleared
    // mTracking; the slit stays put.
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
        // Qt's default passes the event on to mousePressEvent(), so a quick second middle click
        // can still start a pan.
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
        // The key can arrive while the pointer is elsewhere; the middle of the view is used then.
        zoomToActualSize(rect().contains(pointer.toPoint()) ? pointer : QPointF(rect().center()));
    } else if (event->key() == Qt::Key_0) {
        zoomToFit();
    } else if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        // A step of the photo's width, ten with Shift, kept within the photo.
        const std::int64_t step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
        const std::int64_t to = mSlitPosition + (event->key() == Qt::Key_Left ? -step : step);
        // A drag may have left the slit outside the photo. From 140, Left gives 139, which is
        // brought back to 100.
        mSlitPosition = std::clamp<std::int64_t>(to, 0, 100);
        updateImage();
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
    double fraction = x / mTrackWidth;
    const QImage before = beforeImage();
    if (!mZoomed && !before.isNull()) {
        // The slit follows the pointer over the photo as the painting places
        // it, centred in the view and perhaps narrower than it.
        const QSizeF view(size());
        const CompareGeometry g =
            CompareGeometry::compute(view, QSizeF(before.size()), mSlitPosition);
        const double shownWidth = g.scale * before.width();
        if (shownWidth > 0) {
            // In a view 1000 points wide showing the photo 600 wide, the margin is 200, so x = 350
            // gives 150 / 600, or 25 percent.
            fraction = (x - (view.width() - g.displaySize.width()) / 2) / shownWidth;
        }
    }
    // Converting a double outside the 64-bit range is undefined, so the value is limited first.
    const double percent = std::clamp(fraction * 100.0, -9.0e18, 9.0e18);
    mSlitPosition = static_cast<std::int64_t>(std::trunc(percent));
    updateImage();
}

bool PictureCompareView::acceptsDrop(const QMimeData* data)
{
    return DropRules::acceptsDrop(data);
}

PathList PictureCompareView::droppedPaths(const QMimeData* data)
{
    return DropRules::droppedPaths(data);
}

void PictureCompareView::dragEnterEvent(QDragEnterEvent* event)
{
    // Decided once as the drag enters; dragMoveEvent() reuses the answer instead of checking the
    // files on each move.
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
    // The paths are read from the drop itself, and an empty list refuses it whatever was decided
    // on entering.
    const PathList paths = droppedPaths(event->mimeData());
    if (paths.empty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit filesDropped(paths);
}

} // namespace kalvio
