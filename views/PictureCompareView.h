// SPDX-License-Identifier: GPL-3.0-or-later
// The before/after compare view: the source photo left of a movable vertical
// slit, the optimized result right of it, both drawn into the same place, with
// "Before"/"After" labels and the two file sizes beside the slit.
//
// Threads: main thread only. A loader prepares a picture's display copy in
// the background (DisplayImage, for the view's displayTarget() when it
// started) and hands it over here.
#pragma once

#include "platform/FilePath.h"

#include "views/DisplayImage.h"

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>

class QMimeData;
class QPainter;

namespace kalvio
{

struct CompareGeometry;

// The size a view shows its pictures at, as a loader needs it to prepare
// their display copies away from the main thread.
struct DisplayTarget {
    QSizeF view;
    double devicePixelRatio = 1.0;
    // Device pixels per image pixel for a picture of `imageSize`.
    double pixelScaleFor(QSize imageSize) const;
};

class PictureCompareView : public QWidget
{
    Q_OBJECT

public:
    explicit PictureCompareView(QWidget* parent = nullptr);

    // Main thread. The slit position in percent; setting it does not redraw.
    std::int64_t slitPosition() const { return mSlitPosition; }
    void setSlitPosition(std::int64_t percent) { mSlitPosition = percent; }

    // Composes the compare picture at the view's current size from
    // the current images and texts, shows it and schedules a repaint. A view of
    // zero width or height keeps what it shows.
    void updateImage();
    // Has updateImage() run soon (once the events of the moment are done).
    void requestUpdateImage();

    // The picture on show (null when none); setImage() shows a
    // picture as it is, a null image clears the display.
    QImage image() const { return mPicture; }
    void setImage(const QImage& picture);

    // Images are taken as they are (upright); a null image or an empty text
    // counts as absent. A QImage's display copy is prepared here; a
    // DisplayImage comes prepared.
    QImage beforeImage() const { return mBeforeImage.image(); }
    void setBeforeImage(const QImage& image);
    void setBeforeImage(DisplayImage image);
    QImage afterImage() const { return mAfterImage.image(); }
    void setAfterImage(const QImage& image);
    void setAfterImage(DisplayImage image) { mAfterImage = std::move(image); }
    QString beforeSize() const { return mBeforeSize; }
    void setBeforeSize(const QString& text) { mBeforeSize = text; }
    QString afterSize() const { return mAfterSize; }
    void setAfterSize(const QString& text) { mAfterSize = text; }
    // A sentence shown in the middle of the view where there is no picture
    // (why a photo failed); empty for none.
    QString message() const { return mMessage; }
    void setMessage(const QString& text) { mMessage = text; }
    // Takes both pictures, both sizes and the message away.
    void clearAll();
    // What a display copy prepared now should fit.
    DisplayTarget displayTarget() const;

    // The photo's own upright size in pixels, which the pictures may be
    // smaller copies of: 100 % zoom shows one of its pixels per device pixel.
    // Empty: the "before" picture's size.
    void setPhotoSize(QSize size) { mPhotoSize = size; }

    // Looking closely: 100 % around a point of the photo, or fit.
    // While zoomed, the middle button pans and the slit keeps its place in
    // the view; both halves show the same part of the photo.
    bool isZoomed() const { return mZoomed; }
    // Zooms to 100 % with the photo point under view position `at` (in view
    // points) kept there.
    void zoomToActualSize(QPointF at);
    void zoomToFit();
    // Moves the zoomed picture by `delta` view points (as a drag would).
    void pan(QPointF delta);
    // The photo pixel shown at view position `at`, in the "before" picture's
    // pixels; (-1, -1) outside the picture.
    QPointF imagePointAt(QPointF at) const;

    // Drop rules. A drag is accepted when at least one of its local files is a
    // JPEG or PNG by content; a drop then hands on every local file it carries.
    static bool acceptsDrop(const QMimeData* data);
    static PathList droppedPaths(const QMimeData* data);

signals:
    // Files dropped on the view, in drop order, for the application's
    // open-files entry.
    void filesDropped(const PathList& paths);
    // The view went to 100 % (true) or back to fit: a zoomed view wants the
    // full-size pictures.
    void zoomChanged(bool zoomed);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The frame that shows the keys reach the view comes and goes with focus.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QImage compose(QSize size, double dpr);
    QImage composeZoomed(QSize size, double dpr);
    // Before-picture pixels per view point at 100 %.
    double zoomedPixelsPerPoint() const;
    void clampCenter(QSizeF view);
    void drawHalves(QPainter& painter, const CompareGeometry& geometry, QSize size, double dpr);
    void drawTexts(QPainter& painter, double slitX, int height) const;
    void drawMessage(QPainter& painter, QSize size) const;
    void moveSlitTo(double x);

    std::int64_t mSlitPosition = 33;
    DisplayImage mBeforeImage;
    DisplayImage mAfterImage;
    QString mBeforeSize;
    QString mAfterSize;
    QString mMessage;
    QImage mPicture;
    bool mTracking = false;
    double mTrackWidth = 0;
    bool mDropAcceptable = false;
    QSize mPhotoSize;
    bool mZoomed = false;
    QPointF mCenter; // the before picture's pixel in the middle of the view, when zoomed
    bool mPanning = false;
    QPointF mPanFrom;
};

} // namespace kalvio
