// The batch worker's hand-offs to the window: queued to the main thread, the
// "waits" ones with a blocking queued call (the main thread never waits for
// the batch lock, so that cannot deadlock).
//
// Threads: every method is called on a worker thread.
#pragma once

#include "WorkerUi.h"

#include <QPointer>

class KalvioAppDelegate;

class QtWorkerUi : public WorkerUi
{
public:
    explicit QtWorkerUi(KalvioAppDelegate& delegate) : mDelegate(&delegate) {}

    void setExportButtonsHidden(bool hidden) override;
    void setupUIForWorker(const FileEntryList& items) override;
    void cleanupUIForWorker() override;
    void updateStatusOnMain(const QString& text) override;
    void rowChanged(const FileEntryPtr& row) override;
    void beep() override;
    void forceSelectionUpdate() override;

private:
    QPointer<KalvioAppDelegate> mDelegate;
};
