// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/DisplayImage.h"

#include <algorithm>
#include <cmath>

namespace kalvio
{

namespace
{

// Opaque pixels blit fastest as RGB32; anything with alpha is kept in the
// canvas's own format so no conversion happens while drawing.
QImage::Format drawingFormat(const QImage& image)
{
    return image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

} // namespace

void DisplayImage::set(const QImage& image, double pixelScale)
{
    QImage reduced;
    QImage ready;
    if (!image.isNull()) {
        reduced = reduce(image);
        ready = prepare(image, reduced, preparedSize(image.size(), pixelScale));
    }
    mImage = image;
    mReduced = reduced;
    mPrepared = ready;
    mPreparedFrom = image.cacheKey();
}

QImage DisplayImage::image() const
{
    return mImage;
}

DisplayImage::Prepared DisplayImage::prepared(double pixelScale)
{
    if (mImage.isNull()) {
        return {};
    }
    const QSize wanted = preparedSize(mImage.size(), pixelScale);
    if (mPreparedFrom != mImage.cacheKey() || mPrepared.size() != wanted) {
        mPrepared = prepare(mImage, mReduced, wanted);
        mPreparedFrom = mImage.cacheKey();
    }
    return {mPrepared, QSizeF(mImage.size())};
}

QSize DisplayImage::preparedSize(QSize size, double pixelScale)
{
    if (!(pixelScale < 1.0) || !(pixelScale > 0.0)) {
        return size;
    }
    return QSize(std::max(1, static_cast<int>(std::ceil(size.width() * pixelScale))),
                 std::max(1, static_cast<int>(std::ceil(size.height() * pixelScale))));
}

QImage DisplayImage::reduce(const QImage& image)
{
    if (std::max(image.width(), image.height()) <= kReducedEdge) {
        return image.convertToFormat(drawingFormat(image));
    }
    return image.scaled(kReducedEdge, kReducedEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(drawingFormat(image));
}

// Scales from the reduced copy whenever it is large enough, which is all but
// an unscaled view of a very large image.
QImage DisplayImage::prepare(const QImage& image, const QImage& reduced, QSize size)
{
    const bool fromReduced = size.width() <= reduced.width() && size.height() <= reduced.height();
    QImage ready = fromReduced ? reduced : image.convertToFormat(drawingFormat(image));
    if (ready.size() != size) {
        ready = ready.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return ready;
}

} // namespace kalvio
