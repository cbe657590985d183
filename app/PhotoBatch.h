// SPDX-License-Identifier: GPL-3.0-or-later
// One batch of the window: the dropped paths turned into photos (folders
// walked as kalvio-optimize walks them), then these and the rows left over by
// a stopped batch run through the shared BatchRunner. It reports through its
// signals, which are always emitted on the main thread, in the order things
// happened; the records that need no window (the history log, the system log,
// the failure notices) it writes itself: the logs as the photos finish, one
// notice of the batch's failures at its end.
//
// Threads: the object lives on the main thread; run() is called once, on a
// thread of its own, and hands each signal to the main thread through
// MainThreadCall (a signal whose object is gone by then is dropped). stop()
// from the main thread.
#pragma once

#include "pipeline/BatchRunner.h"
#include "pipeline/PhotoOutcome.h"
#include "pipeline/StopRequest.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kalvio
{

class Notifier;

// A photo a batch found for its inputs, and its size then.
struct FoundPhoto {
    std::filesystem::path path;
    qint64 size = 0;
};

class PhotoBatch;

// Called on the batch's own thread, so that what it does happens before the
// batch goes on: once its rows are known, as each photo's turn begins
// (rendered, before it is filtered) and as it ends (before the next photo is
// written). For fault injection in tests.
struct BatchProbe {
    std::function<void()> rowsKnown;
    std::function<void(PhotoBatch& batch, const std::filesystem::path& source)> turnBegins;
    std::function<void(const PhotoOutcome& outcome)> turnEnds;
};

// What a batch does, read on the main thread as it starts, so every photo of
// it is written alike even when the preferences change meanwhile.
struct BatchRequest {
    PathList inputs; // as dropped or opened: files and folders
    // Rows of the list no batch has processed yet (a stopped batch's): they
    // run first, in the list's order.
    PathList retry;
    OptimizeSettings settings;
    // Rows in the list before this batch adds its own (the history log says so).
    int rowsBefore = 0;
    bool logEnabled = false;
    bool debug = false;
    BatchProbe probe;
};

class PhotoBatch : public QObject
{
    Q_OBJECT
public:
    // `notifier` must outlive the batch's run.
    PhotoBatch(BatchRequest request, Notifier& notifier, QObject* parent = nullptr);

    // The whole batch, on the calling thread (never the main thread: the
    // signals queue behind it).
    void run();
    // Ends the batch after the photo in progress: the photos not started are
    // reported Stopped. Any thread.
    void stop() { mStop.request(); }

signals:
    // The inputs' photos, before any of them starts; their indexes in the
    // signals below follow the retried ones.
    void photosFound(const QList<kalvio::FoundPhoto>& photos);
    // The status line's text: the photo in progress, or what went wrong.
    void statusChanged(const QString& text);
    // Photo `index`'s turn begins; its metadata (none when it did not open)
    // and a small copy for the compare view (null when it did not draw).
    void photoStarted(int index, const std::optional<QVariantMap>& metadata, const QImage& preview);
    // Photo `index` is done, or Stopped.
    void photoFinished(int index, const kalvio::PhotoOutcome& outcome);
    // `done` of `total` photos, about `secondsLeft` to go (negative while
    // unknown); `total` 0 ends the display.
    void progressChanged(int done, int total, double secondsLeft);
    // The last signal of the batch.
    void finished();

private:
    QList<FoundPhoto> collect();
    void record(const PhotoOutcome& outcome, const QString& logFile);
    // A failure for the batch's notice, posted by postFailureNotice().
    void notice(const QString& subtitle, const QString& text);
    void postFailureNotice();
    // Emits on the main thread, later.
    void deliver(std::function<void()> emitter);

    BatchRequest mRequest;
    Notifier& mNotifier;
    StopRequest mStop;
    // run()'s thread only: the failures of the batch (subtitle, text).
    std::vector<std::pair<QString, QString>> mFailures;
};

} // namespace kalvio
