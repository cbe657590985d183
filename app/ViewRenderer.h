// SPDX-License-Identifier: GPL-3.0-or-later
// Renders sources for the window's views: each render hands its "before"
// picture (a preview copy) and its metadata to the compare view and the
// information strip. The batch shows its photos through show(), with the
// preview it made while rendering.
//
// Threads: any; renders and shows are serialized by the renderer's monitor.
// The receivers are called on the calling thread and must be thread-safe.
#pragma once

#include "pipeline/SourceRenderer.h"

#include <QImage>
#include <QVariantMap>
#include <functional>
#include <mutex>
#include <optional>

namespace kalvio
{

class Preferences;

class ViewRenderer
{
public:
    using ImageReceiver = std::function<void(const QImage& before)>;
    // Null image / no metadata: the photo has none to show; the receivers
    // then clear what they show, so nothing of another photo stays.
    using MetadataReceiver = std::function<void(const std::optional<QVariantMap>& metadata)>;

    explicit ViewRenderer(const Preferences& prefs) : mPrefs(prefs) {}

    void setReceivers(ImageReceiver before, MetadataReceiver metadata);

    // Decodes `path` and draws it upright; publishes the metadata (when the
    // file opened) and the "before" picture. The bitmap is null when the file
    // could not be opened, decoded or drawn.
    // `fullSize`: the "before" picture is the whole bitmap, not a preview
    // copy (for a zoomed compare view).
    RenderResult render(const QString& path, bool fullSize = false);
    // Publishes a photo the batch rendered, whose turn has come: its metadata
    // (none when it did not open) and its preview (null when it did not draw).
    void show(const std::optional<QVariantMap>& metadata, const QImage& preview);

private:
    void publish(const std::optional<QVariantMap>& metadata, const QImage& preview);

    const Preferences& mPrefs;
    std::mutex mMonitor;
    ImageReceiver mBeforeImageReceiver;
    MetadataReceiver mMetadataReceiver;
};

} // namespace kalvio
