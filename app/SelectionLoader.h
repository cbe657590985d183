// SPDX-License-Identifier: GPL-3.0-or-later
// Loads the selected row into the compare view and the information strip:
// the source rendered upright, the output decoded and turned alike, and both
// sizes, on a loader thread of its own per selection, so the window never
// waits for a decode. A newer selection supersedes an older one: it renders
// nothing more and publishes nothing, so the last selection is what shows.
//
// Threads: show(), clear() and the destructor on the main thread; the loaders
// publish through the views' thread-safe setters and post the redraw.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace kalvio
{

class PictureCompareView;
class PictureInfoView;
class ViewRenderer;

class SelectionLoader
{
public:
    // `context` is the object the redraws are posted to; it and the
    // renderer must outlive the loader.
    SelectionLoader(ViewRenderer& renderer, QObject* context)
        : mRenderer(renderer), mContext(context)
    {
    }
    ~SelectionLoader() { waitForLoaders(); }
    SelectionLoader(const SelectionLoader&) = delete;
    SelectionLoader& operator=(const SelectionLoader&) = delete;

    void setViews(PictureCompareView* picture, PictureInfoView* info);

    // Loads `source` and `optimized` (empty paths mean none); returns at once.
    // `fullSize`: the pictures at the photo's own size (a zoomed view), not
    // preview copies.
    // `afterNote` follows the optimized file's size in the view ("looks: 0.98").
    void show(const QString& source, const QString& optimized, bool fullSize = false,
              const QString& afterNote = QString());
    // Empties both views at once, as when no row is selected.
    void clear();
    // Every loader started has finished.
    void waitForLoaders();

    // Held by a loader while it renders and publishes its "before" picture.
    std::mutex& renderLock() { return mRenderLock; }

private:
    void load(const QString& source, const QString& optimized, bool fullSize,
              const QString& afterNote, quint64 generation);

    ViewRenderer& mRenderer;
    QObject* mContext;
    QPointer<PictureCompareView> mPicture;
    QPointer<PictureInfoView> mInfoView;
    std::mutex mRenderLock;
    std::atomic<quint64> mLoadGeneration{0};
    std::mutex mPublishLock;
    std::mutex mLoadersLock;
    std::condition_variable mLoadersDone;
    int mLoadersRunning = 0;
};

} // namespace kalvio
