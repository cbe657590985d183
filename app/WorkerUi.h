// SPDX-License-Identifier: GPL-3.0-or-later
// What the batch worker hands to the main thread. The window implements it
// with queued calls; the command-line tool and the tests with direct ones.
//
// Threads: every method is called on the worker thread. The ones marked
// "waits" return only after the main thread has done the work (so the main
// thread must never wait for the batch lock); the others return at once.
#pragma once

#include "pipeline/FileEntry.h"

#include <QString>
#include <QStringList>

namespace kalvio
{

class WorkerUi
{
public:
    virtual ~WorkerUi() = default;

    virtual void setExportButtonsHidden(bool hidden) = 0;
    // Waits. Appends the batch's new rows to the file list and reloads the table.
    virtual void appendBatchRows(const FileEntryList& items) = 0;
    // Waits. Reloads the table.
    virtual void reloadRows() = 0;
    virtual void showStatus(const QString& text) = 0;
    // A row's values changed (they are already written; the row is thread-safe).
    virtual void rowChanged(const FileEntryPtr& row) = 0;
    virtual void beep() = 0;
    // Waits. Brings the selection views up to date.
    virtual void refreshSelection() = 0;
    // A batch's progress: `done` of `total` photos, about `secondsLeft` to
    // go (negative while unknown). `total` 0 ends the display.
    virtual void showProgress(int done, int total, double secondsLeft) = 0;
};

} // namespace kalvio
