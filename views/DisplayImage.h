// SPDX-License-Identifier: GPL-3.0-or-later
// One of the compare view's two pictures: the decoded image as it was set, and
// copies made ready for drawing (premultiplied 32-bit pixels). A slit drag only
// copies pixels of the copy scaled to the size on show. That copy is made by
// the thread that sets the image; a resize makes it again from a reduced copy
// of screen size (also made by the setting thread), not from the full image.
//
// Threads: a value, owned by one thread at a time; a loader prepares one in
// the background and hands it to the view, whose thread then owns it.
#pragma once

#include <QImage>
#include <QSize>
#include <QSizeF>

namespace kalvio
{

class DisplayImage
{
public:
    // Stores `image` (a null image clears) and prepares its copies for drawing
    // at `pixelScale` device pixels per image pixel, in the caller's thread.
    void set(const QImage& image, double pixelScale);
    QImage image() const;

    // A copy for drawing and the size of the image it was made from.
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

    // The longest edge of the reduced copy: a full-screen view on a large
    // screen still draws from it.
    static constexpr int kReducedEdge = 2560;

private:
    static QImage reduce(const QImage& image);
    static QImage prepare(const QImage& image, const QImage& reduced, QSize size);

    QImage mImage;
    QImage mReduced;
    QImage mPrepared;
    qint64 mPreparedFrom = 0;
};

} // namespace kalvio
