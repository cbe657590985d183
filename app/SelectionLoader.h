// SPDX-License-Identifier: GPL-3.0-or-later
// Loads a photo into the compare view and the information strip: the source
// rendered upright, the output decoded and turned alike, both sizes, and
// their display copies, on a loader thread, so the window never waits for a
// decode. A newer request supersedes an older one: it stops, renders nothing
// more and shows nothing, so the last request is what shows.
//
// Threads: main thread; the loader thread only computes, and what it made is
// handed back to the main thread and shown there, if still wanted.
#pragma once

#include "pipeline/LatestJobRunner.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <filesystem>
#include <optional>

class QImage;

namespace kalvio
{

class PictureCompareView;
class PictureInfoView;
struct DisplayTarget;

class SelectionLoader
{
public:
    // `context` is the object the results are handed to on the main thread;
    // it must outlive the loader, and the views should.
    SelectionLoader(PictureCompareView& picture, PictureInfoView& info, QObject* context)
        : mPicture(&picture), mInfoView(&info), mContext(context)
    {
    }

    struct Request {
        std::filesystem::path source;    // empty: none
        std::filesystem::path optimized; // empty: none
        // The pictures at the photo's own size (a zoomed view), not preview
        // copies.
        bool fullSize = false;
        // Follows the optimized file's size in the view ("looks: 0.98").
        QString afterNote;
        bool debug = false;
        // The output's pixels when it was made smaller than the source: the
        // "before" half is the source made as small, so the slit compares
        // like with like. Invalid otherwise.
        QSize outputPixels;
        // The view says the photo is loading: the first pictures replace
        // that message (a failure's message stays).
        bool endsLoadingMessage = false;
    };
    // Returns at once.
    void show(const Request& request);
    // Empties both views at once, as when no row is selected.
    void clear();
    // Shows a photo someone else rendered (a batch's photo whose turn has
    // come), alone: its metadata (none when it did not open) and its preview
    // (null when it did not draw).
    void showRendered(const std::optional<QVariantMap>& metadata, const QImage& preview);
    // A load runs or waits.
    bool loading() const { return mRunner.busy(); }
    // Every load asked for has finished; what it made may still wait in the
    // main thread's queue.
    void waitForLoaders() { mRunner.waitUntilIdle(); }

private:
    void load(const Request& request, const DisplayTarget& target, quint64 generation,
              const LatestJobRunner::Superseded& superseded);

    QPointer<PictureCompareView> mPicture;
    QPointer<PictureInfoView> mInfoView;
    QObject* mContext;
    // Main thread: the request whose results may still be shown.
    quint64 mGeneration = 0;
    // Declared last: its thread ends before the rest goes.
    LatestJobRunner mRunner;
};

} // namespace kalvio
