#include "app/AppController.h"

#include "app/OptimizeWorker.h"
#include "app/QtWorkerUi.h"
#include "app/WorkerUi.h"
#include "export/HeifConverter.h"
#include "platform/SystemLog.h"
#include "prefs/PreferencesDialog.h"

#include <QThread>

namespace kalvio
{

AppController::AppController(SettingsStore& store, Notifier& notifier, FileManagerReveal& reveal,
                             QObject* parent)
    : QObject(parent), mStore(store), mPrefs(store), mReporter(mTotals, mPrefs, notifier),
      mReveal(reveal)
{
}

AppController::~AppController()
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

void AppController::setRenderReceivers(std::function<void(const QImage&)> beforeImage,
                                       std::function<void(const QVariantMap&)> metadata)
{
    std::lock_guard lock(mMonitor);
    mBeforeImageReceiver = std::move(beforeImage);
    mMetadataReceiver = std::move(metadata);
}

RenderResult AppController::renderSource(const QString& path)
{
    std::lock_guard monitor(mMonitor);
    RenderResult result = SourceRenderer::render(path, mPrefs.debug());
    if (result.opened) {
        {
            std::lock_guard lock(mFieldsLock);
            mMetadata = result.metadata;
        }
        if (mMetadataReceiver) {
            mMetadataReceiver(result.metadata);
        }
    }
    if (!result.bitmap.isNull() && mBeforeImageReceiver) {
        // The view gets a picture of its own: a worker then still holds the only
        // reference to the bitmap and can filter it in place without a copy.
        mBeforeImageReceiver(SourceRenderer::previewOf(result.bitmap));
    }
    std::lock_guard lock(mFieldsLock);
    mRenderedRect = result.rect;
    return result;
}

void AppController::optimizeWorker(const QStringList& paths)
{
    OptimizeWorker worker({mPrefs, mFiles, mBatchLock, mRenderLock, mTotals, mReporter, mReveal,
                           *mWorkerUi, [this](const QString& path) {
                               return renderSource(path);
                           }});
    worker.optimizeWorker(paths);
}

void AppController::openFiles(const QStringList& paths)
{
    if (mPrefs.debug()) {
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

void AppController::waitForWorkers()
{
    std::unique_lock lock(mWorkersLock);
    mWorkersDone.wait(lock, [this] { return mWorkersRunning == 0; });
}

bool AppController::workersRunning() const
{
    std::lock_guard lock(mWorkersLock);
    return mWorkersRunning > 0;
}

QVariantMap AppController::metadata() const
{
    std::lock_guard lock(mFieldsLock);
    return mMetadata;
}

QRectF AppController::renderedRect() const
{
    std::lock_guard lock(mFieldsLock);
    return mRenderedRect;
}

} // namespace kalvio
