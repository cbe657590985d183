// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ViewRenderer.h"

#include "prefs/Preferences.h"

namespace kalvio
{

void ViewRenderer::setReceivers(ImageReceiver before, MetadataReceiver metadata)
{
    std::lock_guard lock(mMonitor);
    mBeforeImageReceiver = std::move(before);
    mMetadataReceiver = std::move(metadata);
}

RenderResult ViewRenderer::render(const QString& path)
{
    std::lock_guard monitor(mMonitor);
    RenderResult result = SourceRenderer::render(path, mPrefs.debug());
    // The view gets a picture of its own: the caller then still holds the only
    // reference to the bitmap and can filter it in place without a copy.
    publish(result, result.bitmap.isNull() ? QImage() : SourceRenderer::previewOf(result.bitmap));
    return result;
}

void ViewRenderer::show(const RenderResult& render, const QImage& preview)
{
    std::lock_guard monitor(mMonitor);
    publish(render, preview);
}

void ViewRenderer::publish(const RenderResult& result, const QImage& preview)
{
    if (result.opened) {
        {
            std::lock_guard lock(mFieldsLock);
            mMetadata = result.metadata;
        }
        if (mMetadataReceiver) {
            mMetadataReceiver(result.metadata);
        }
    }
    if (!preview.isNull() && mBeforeImageReceiver) {
        mBeforeImageReceiver(preview);
    }
    std::lock_guard lock(mFieldsLock);
    mRenderedRect = result.rect;
}

QVariantMap ViewRenderer::metadata() const
{
    std::lock_guard lock(mFieldsLock);
    return mMetadata;
}

QRectF ViewRenderer::renderedRect() const
{
    std::lock_guard lock(mFieldsLock);
    return mRenderedRect;
}

} // namespace kalvio
