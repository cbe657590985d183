// SPDX-License-Identifier: GPL-3.0-or-later
// The batch worker's hand-offs to the window: queued to the main thread, the
// "waits" ones with a blocking queued call (the main thread never waits for
// the batch lock, so that cannot deadlock).
//
// Threads: every method is called on a worker thread.
#pragma once

#include "app/WorkerUi.h"

#include <QPointer>

namespace kalvio
{

class AppController;

class QtWorkerUi : public WorkerUi
{
public:
    explicit QtWorkerUi(AppController& delegate) : mDelegate(&delegate) {}

    void setExportButtonsHidden(bool hidden) override;
    void appendBatchRows(const FileEntryList& items) override;
    void reloadRows() override;
    void showStatus(const QString& text) override;
    void rowChanged(const FileEntryPtr& row) override;
    void beep() override;
    void refreshSelection() override;
    void showProgress(int done, int total, double secondsLeft) override;

private:
    QPointer<AppController> mDelegate;
};

} // namespace kalvio
