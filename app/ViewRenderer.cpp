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
    publish(result.opened ? std::optional(result.metadata) : std::nullopt,
            result.bitmap.isNull() ? QImage() : SourceRenderer::previewOf(result.bitmap));
    return result;
}

void ViewRenderer::show(const std::optional<QVariantMap>& metadata, const QImage& preview)
{
    std::lock_guard monitor(mMonitor);
    publish(metadata, preview);
}

void ViewRenderer::publish(const std::optional<QVariantMap>& metadata, const QImage& preview)
{
    if (metadata && mMetadataReceiver) {
        mMetadataReceiver(*metadata);
    }
    if (!preview.isNull() && mBeforeImageReceiver) {
        mBeforeImageReceiver(preview);
    }
}

} // namespace kalvio
