// SPDX-License-Identifier: GPL-3.0-or-later
// What the user can do with rows of the file list: open a row's result, show
// it or its source in the file manager, copy the result's path, take rows off
// the list. Files are never touched.
//
// Threads: main thread.
#pragma once

#include "app/FileTableModel.h"

#include <QList>
#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <vector>

class QMenu;
class QWidget;

namespace kalvio
{

class FileManagerReveal;

class RowCommands : public QObject
{
    Q_OBJECT
public:
    // Whether a batch runs or waits: its rows stay until their photo is done.
    using BatchBusy = std::function<bool()>;

    // `rows` and `reveal` must outlive the commands.
    RowCommands(FileTableModel& rows, FileManagerReveal& reveal, BatchBusy busy,
                QObject* parent = nullptr);

    // The row's output when it has one (processed, not failed), else empty.
    std::filesystem::path resultOf(int row) const;
    // What a row offers, as a new menu the caller owns; "Remove from List"
    // takes `selected` off.
    QMenu* rowMenu(int row, const QList<int>& selected, QWidget* parent);
    void openResult(int row);
    void revealResult(int row);
    void revealSource(int row);
    void copyResultPath(int row);
    // Takes `rows` off the list; while a batch runs, only those already done.
    void remove(const QList<int>& rows);
    // Takes every finished row (done or failed) off the list.
    void clearFinished();
    // Puts back the rows the last removal took, where they were.
    void undoRemove();

signals:
    // Rows left the list or came back: the views follow the selection.
    void rowsRemoved();
    void undoRemoveAvailable(bool available);
    // Rows an undo put back, where they are now: they become the selection.
    void rowsRestored(const QList<int>& rows);

private:
    FileTableModel& mRows;
    FileManagerReveal& mReveal;
    BatchBusy mBusy;
    // The last removals, newest last; a few are enough to take back a slip.
    std::vector<std::vector<FileTableModel::RemovedRow>> mRemovals;
    void takeOff(const std::vector<quint64>& ids);
};

} // namespace kalvio
