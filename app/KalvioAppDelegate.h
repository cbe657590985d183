// The application's controller: owns the locks, the settings, the file list
// and the totals, renders sources for every caller, and starts one batch
// worker per drop. The window, the command-line tool and the tests each
// attach their own WorkerUi.
//
// Threads: applicationOpenFiles and the setters run on the main thread.
// createBitmapForLeftImage runs on the caller's thread under the controller's
// monitor. optimizeWorker runs on a worker thread of its own.
#pragma once

#include "CompletionReporter.h"
#include "FileList.h"
#include "KalvioPrefs.h"
#include "SavingsTotals.h"
#include "SourceRenderer.h"

#include <QObject>
#include <QRectF>
#include <QStringList>
#include <QVariantMap>
#include <condition_variable>
#include <functional>
#include <mutex>

class FileManagerReveal;
class Notifier;
class SettingsStore;
class WorkerUi;

class KalvioAppDelegate : public QObject
{
    Q_OBJECT
public:
    // The three services must outlive the controller.
    KalvioAppDelegate(SettingsStore& store, Notifier& notifier, FileManagerReveal& reveal,
                      QObject* parent = nullptr);
    ~KalvioAppDelegate() override;

    void setWorkerUi(WorkerUi* ui) { mWorkerUi = ui; }
    // Where a render's "before" picture and metadata go (the two views).
    // Called on the rendering thread; the receivers must be thread-safe.
    void setRenderReceivers(std::function<void(const QImage&)> imgLeft,
                            std::function<void(const QVariantMap&)> metadata);

    // Decodes `path` and draws it upright; publishes the metadata, rectOutput
    // and the compare view's "before" picture. The bitmap is null when the
    // file could not be opened, decoded or drawn.
    RenderResult createBitmapForLeftImage(const QString& path);

    // The batch worker's body (see OptimizeWorker).
    void optimizeWorker(const QStringList& paths);
    // Starts optimizeWorker on a new thread and returns at once.
    void applicationOpenFiles(const QStringList& paths);
    // Blocks until no worker thread runs (tests and the command-line tool).
    void waitForWorkers();
    bool workersRunning() const;

    KalvioPrefs& thePrefs() { return mPrefs; }
    FileList& mFileList() { return mFiles; }
    SavingsTotals& totals() { return mTotals; }
    CompletionReporter& reporter() { return mReporter; }
    std::mutex& threadBGLock() { return mThreadBGLock; }
    std::mutex& leftUpdateLock() { return mLeftUpdateLock; }
    QVariantMap mMetadata() const;
    QRectF rectOutput() const;

private:
    KalvioPrefs mPrefs;
    FileList mFiles;
    SavingsTotals mTotals;
    CompletionReporter mReporter;
    FileManagerReveal& mReveal;
    WorkerUi* mWorkerUi = nullptr;

    std::mutex mThreadBGLock;
    std::mutex mLeftUpdateLock;
    std::recursive_mutex mMonitor; // the renderer's section on the controller
    mutable std::mutex mFieldsLock;
    QVariantMap mMetadataValue;
    QRectF mRectOutput;
    std::function<void(const QImage&)> mImgLeftReceiver;
    std::function<void(const QVariantMap&)> mMetadataReceiver;

    mutable std::mutex mWorkersLock;
    std::condition_variable mWorkersDone;
    int mWorkersRunning = 0;
};
