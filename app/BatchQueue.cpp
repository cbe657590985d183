// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/BatchQueue.h"

#include <QThread>

namespace kalvio
{

// Counts each worker under mWorkersLock before its thread is created, so a waitForWorkers() called
// right after start() cannot miss it. The thread passes its paths to runHere(), then lowers the
// count and wakes those waiting.
void BatchQueue::start(const QStringList& paths)
{
    {
        std::lock_guard lock(mWorkersLock);
        ++mWorkersRunning;
    }
    QThread* thread = QThread::create([this, paths] {
        runHere(paths);
        std::lock_guard lock(mWorkersLock);
        --mWorkersRunning;
        // Notified with the lock still held, so a waiting destructor cannot go on and destroy the
        // condition variable during the call.
        mWorkersDone.notify_all();
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Above normal, as the batch is what the user waits for.
    thread->start(QThread::HighPriority);
}

void BatchQueue::runHere(const QStringList& paths)
{
    OptimizeWorker worker(mFactory(mBatchLock));
    worker.run(paths);
}

void BatchQueue::waitForWorkers()
{
    std::unique_lock lock(mWorkersLock);
    mWorkersDone.wait(lock, [this] { return mWorkersRunning == 0; });
}

bool BatchQueue::workersRunning() const
{
    std::lock_guard lock(mWorkersLock);
    return mWorkersRunning > 0;
}

} // namespace kalvio
