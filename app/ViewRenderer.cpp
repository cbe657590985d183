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

RenderResult ViewRenderer::render(const QString& path, bool fullSize)
{
    std::lock_guard monitor(mMonitor);
    RenderResult result = SourceRenderer::render(path, mPrefs.debug());
    // The view gets a picture of its own: the caller then still holds the only
    // reference to the bitmap and can filter it in place without a copy. A
    // full-size picture is only ever asked for to look at: the view shares it.
    QImage preview = result.bitmap.isNull() ? QImage()
                     : fullSize             ? result.bitmap
                                            : SourceRenderer::previewOf(result.bitmap);
    // Shown as its JPEG will look: on white where it is transparent.
    if (result.metadata.value(QStringLiteral("HasAlpha")).toBool()) {
        SourceRenderer::flattenOntoWhite(preview);
    }
    publish(result.opened ? std::optional(result.metadata) : std::nullopt, preview);
    return result;
}

void ViewRenderer::show(const std::optional<QVariantMap>& metadata, const QImage& preview)
{
    std::lock_guard monitor(mMonitor);
    publish(metadata, preview);
}

void ViewRenderer::publish(const std::optional<QVariantMap>& metadata, const QImage& preview)
{
    if (mMetadataReceiver) {
        mMetadataReceiver(metadata);
    }
    if (mBeforeImageReceiver) {
        mBeforeImageReceiver(preview);
    }
}

} // namespace kalvio
