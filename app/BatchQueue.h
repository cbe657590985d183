// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the window's batches: one worker thread per drop, each running an
// OptimizeWorker; the batch lock makes them run one after another, in the
// order dropped. Knows which workers still run, for the quit path and tests.
//
// Threads: start() and the waits from any thread but a worker's; the worker
// context's objects must outlive the queue.
#pragma once

#include "app/OptimizeWorker.h"

#include <QStringList>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace kalvio
{

class BatchQueue
{
public:
    // Makes the context of one worker; the queue fills in its batch lock.
    using ContextFactory = std::function<WorkerContext(std::mutex& batchLock)>;

    explicit BatchQueue(ContextFactory factory) : mFactory(std::move(factory)) {}
    ~BatchQueue() { waitForWorkers(); }
    BatchQueue(const BatchQueue&) = delete;
    BatchQueue& operator=(const BatchQueue&) = delete;

    // Starts a worker thread for `paths` and returns at once.
    void start(const QStringList& paths);
    // The worker's body on the calling thread (tests).
    void runHere(const QStringList& paths);
    // Blocks until no worker thread runs.
    void waitForWorkers();
    bool workersRunning() const;

    std::mutex& batchLock() { return mBatchLock; }

private:
    ContextFactory mFactory;
    std::mutex mBatchLock;
    mutable std::mutex mWorkersLock;
    std::condition_variable mWorkersDone;
    int mWorkersRunning = 0;
};

} // namespace kalvio
