#include "KalvioAppDelegate.h"

#include "HeifConverter.h"
#include "OptimizeWorker.h"
#include "PrefsWinCtrl.h"
#include "QtWorkerUi.h"
#include "SystemLog.h"
#include "WorkerUi.h"

#include <QThread>

KalvioAppDelegate::KalvioAppDelegate(SettingsStore& store, Notifier& notifier,
                                     FileManagerReveal& reveal, QObject* parent)
    : QObject(parent), mStore(store), mPrefs(store), mReporter(mTotals, mPrefs, notifier),
      mReveal(reveal)
{
}

KalvioAppDelegate::~KalvioAppDelegate()
{
    // A worker uses this object to its last step; the program's quit path
    // leaves the process instead of destroying a controller with workers.
    waitForWorkers();
    waitForLoaders();
    // The converter's thread renders through this object: end it while the
    // object is still whole, not among the children QObject deletes later.
    delete mHeifConverter;
    mHeifConverter = nullptr;
}

void KalvioAppDelegate::setRenderReceivers(std::function<void(const QImage&)> imgLeft,
                                           std::function<void(const QVariantMap&)> metadata)
{
    std::lock_guard lock(mMonitor);
    mImgLeftReceiver = std::move(imgLeft);
    mMetadataReceiver = std::move(metadata);
}

RenderResult KalvioAppDelegate::createBitmapForLeftImage(const QString& path)
{
    std::lock_guard monitor(mMonitor);
    RenderResult result = SourceRenderer::render(path, mPrefs.mDebug());
    if (result.opened) {
        {
            std::lock_guard lock(mFieldsLock);
            mMetadataValue = result.metadata;
        }
        if (mMetadataReceiver) {
            mMetadataReceiver(result.metadata);
        }
    }
    if (!result.bitmap.isNull() && mImgLeftReceiver) {
        // The view gets a picture of its own: a worker then still holds the only
        // reference to the bitmap and can filter it in place without a copy.
        mImgLeftReceiver(SourceRenderer::previewOf(result.bitmap));
    }
    std::lock_guard lock(mFieldsLock);
    mRectOutput = result.rect;
    return result;
}

void KalvioAppDelegate::optimizeWorker(const QStringList& paths)
{
    OptimizeWorker worker({mPrefs, mFiles, mThreadBGLock, mLeftUpdateLock, mTotals, mReporter,
                           mReveal, *mWorkerUi, [this](const QString& path) {
                               return createBitmapForLeftImage(path);
                           }});
    worker.optimizeWorker(paths);
}

void KalvioAppDelegate::applicationOpenFiles(const QStringList& paths)
{
    if (mPrefs.mDebug()) {
        systemLog(QStringLiteral("\noptimizing now.. calling BG thread with %1").arg(paths.size()));
    }
    {
        std::lock_guard lock(mWorkersLock);
        ++mWorkersRunning;
    }
    QThread* thread = QThread::create([this, paths] {
        optimizeWorker(paths);
        std::lock_guard lock(mWorkersLock);
        --mWorkersRunning;
        mWorkersDone.notify_all();
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Above normal, as the batch is what the user waits for.
    thread->start(QThread::HighPriority);
}

void KalvioAppDelegate::waitForWorkers()
{
    std::unique_lock lock(mWorkersLock);
    mWorkersDone.wait(lock, [this] { return mWorkersRunning == 0; });
}

bool KalvioAppDelegate::workersRunning() const
{
    std::lock_guard lock(mWorkersLock);
    return mWorkersRunning > 0;
}

QVariantMap KalvioAppDelegate::mMetadata() const
{
    std::lock_guard lock(mFieldsLock);
    return mMetadataValue;
}

QRectF KalvioAppDelegate::rectOutput() const
{
    std::lock_guard lock(mFieldsLock);
    return mRectOutput;
}
