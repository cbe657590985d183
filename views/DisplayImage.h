// One of the compare view's two pictures: the decoded image as it was set, and
// a copy made ready for drawing (premultiplied 32-bit pixels, scaled down to
// the size it is shown at). A slit drag then only copies pixels of the small
// copy; the large image is scaled once per image and view size. Any thread:
// the copy is usually made by the thread that sets the image.
#pragma once

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <mutex>

class DisplayImage
{
public:
    // Stores `image` (a null image clears) and prepares its copy for drawing at
    // `pixelScale` device pixels per image pixel, in the caller's thread.
    void set(const QImage& image, double pixelScale);
    QImage image() const;

    // A copy for drawing and the size of the image it was made from, taken
    // together so that a concurrent set() can't pair one image's copy with
    // another image's size.
    struct Prepared {
        QImage copy;
        QSizeF sourceSize;
    };

    // The copy for drawing at `pixelScale`: from the cache when it was made for
    // that size, otherwise made now and kept. Null when there is no image.
    Prepared prepared(double pixelScale);

    // The size of the copy for drawing `size` at `pixelScale`: scaled down,
    // never up (upscaling is left to the painter).
    static QSize preparedSize(QSize size, double pixelScale);

private:
    static QImage prepare(const QImage& image, QSize size);

    mutable std::mutex mMutex;
    QImage mImage;
    QImage mPrepared;
    qint64 mPreparedFrom = 0;
};
