#include "DisplayImage.h"

#include <algorithm>
#include <cmath>

void DisplayImage::set(const QImage& image, double pixelScale)
{
    QImage ready =
        image.isNull() ? QImage() : prepare(image, preparedSize(image.size(), pixelScale));
    std::lock_guard lock(mMutex);
    mImage = image;
    mPrepared = ready;
    mPreparedFrom = image.cacheKey();
}

QImage DisplayImage::image() const
{
    std::lock_guard lock(mMutex);
    return mImage;
}

DisplayImage::Prepared DisplayImage::prepared(double pixelScale)
{
    QImage source;
    {
        std::lock_guard lock(mMutex);
        if (mImage.isNull()) {
            return {};
        }
        const QSize wanted = preparedSize(mImage.size(), pixelScale);
        if (mPreparedFrom == mImage.cacheKey() && mPrepared.size() == wanted) {
            return {mPrepared, QSizeF(mImage.size())};
        }
        source = mImage;
    }
    QImage ready = prepare(source, preparedSize(source.size(), pixelScale));
    std::lock_guard lock(mMutex);
    // Another thread may have set a new image meanwhile; its copy wins.
    if (mImage.cacheKey() == source.cacheKey()) {
        mPrepared = ready;
        mPreparedFrom = source.cacheKey();
    }
    return {ready, QSizeF(source.size())};
}

QSize DisplayImage::preparedSize(QSize size, double pixelScale)
{
    if (!(pixelScale < 1.0) || !(pixelScale > 0.0)) {
        return size;
    }
    return QSize(std::max(1, static_cast<int>(std::ceil(size.width() * pixelScale))),
                 std::max(1, static_cast<int>(std::ceil(size.height() * pixelScale))));
}

QImage DisplayImage::prepare(const QImage& image, QSize size)
{
    // Opaque pixels blit fastest as RGB32; anything with alpha is composed in
    // the canvas's own format so no conversion happens while drawing.
    const QImage::Format format =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage ready = image.convertToFormat(format);
    if (ready.size() != size) {
        ready = ready.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return ready;
}
