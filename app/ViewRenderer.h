// SPDX-License-Identifier: GPL-3.0-or-later
// Renders sources for the window's views: each render hands its "before"
// picture (a preview copy) and its metadata to the compare view and the
// information strip, and keeps the metadata and bitmap rectangle of the last
// one. The batch shows its photos through show(), with the preview it made
// while rendering.
//
// Threads: any; renders and shows are serialized by the renderer's monitor.
// The receivers are called on the calling thread and must be thread-safe.
#pragma once

#include "pipeline/BatchRunner.h"
#include "pipeline/SourceRenderer.h"

#include <QImage>
#include <QRectF>
#include <QVariantMap>
#include <functional>
#include <mutex>

namespace kalvio
{

class Preferences;

class ViewRenderer
{
public:
    using ImageReceiver = std::function<void(const QImage& before)>;
    using MetadataReceiver = std::function<void(const QVariantMap& metadata)>;

    explicit ViewRenderer(const Preferences& prefs) : mPrefs(prefs) {}

    void setReceivers(ImageReceiver before, MetadataReceiver metadata);

    // Decodes `path` and draws it upright; publishes the metadata, the
    // rectangle and the "before" picture. The bitmap is null when the file
    // could not be opened, decoded or drawn.
    RenderResult render(const QString& path);
    // Publishes a photo the batch rendered, whose turn has come: its render's
    // metadata and rectangle (its bitmap is not used) and its preview.
    void show(const RenderResult& render, const QImage& preview);

    QVariantMap metadata() const;
    QRectF renderedRect() const;

private:
    void publish(const RenderResult& result, const QImage& preview);

    const Preferences& mPrefs;
    std::recursive_mutex mMonitor;
    mutable std::mutex mFieldsLock;
    QVariantMap mMetadata;
    QRectF mRenderedRect;
    ImageReceiver mBeforeImageReceiver;
    MetadataReceiver mMetadataReceiver;
};

} // namespace kalvio
