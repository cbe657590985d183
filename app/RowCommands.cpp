// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RowCommands.h"

#include "app/FileTableModel.h"
#include "platform/FileManagerReveal.h"
#include "platform/FilePath.h"
#include "platform/SystemLog.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QUrl>

namespace kalvio
{

RowCommands::RowCommands(FileTableModel& rows, FileManagerReveal& reveal, BatchBusy busy,
                         QObject* parent)
    : QObject(parent), mRows(rows), mReveal(reveal), mBusy(std::move(busy))
{
}

std::filesystem::path RowCommands::resultOf(int row) const
{
    const PhotoRow* entry = mRows.rowAt(row);
    return entry != nullptr ? entry->output() : std::filesystem::path();
}

QMenu* RowCommands::rowMenu(int row, const QList<int>& selected, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const bool hasResult = !resultOf(row).empty();
    QAction* open = menu->addAction(tr("Open Result"), this, [this, row] { openResult(row); });
    QAction* showResult =
        menu->addAction(tr("Show Result in Folder"), this, [this, row] { revealResult(row); });
    menu->addAction(tr("Show Source in Folder"), this, [this, row] { revealSource(row); });
    QAction* copy =
        menu->addAction(tr("Copy Result Path"), this, [this, row] { copyResultPath(row); });
    for (QAction* action : {open, showResult, copy}) {
        action->setEnabled(hasResult);
    }
    menu->addSeparator();
    menu->addAction(tr("Remove from List"), this, [this, selected] { remove(selected); });
    return menu;
}

void RowCommands::openResult(int row)
{
    if (const std::filesystem::path result = resultOf(row); !result.empty()) {
        QDesktopServices::openUrl(urlFromPath(result));
    }
}

void RowCommands::revealResult(int row)
{
    if (const std::filesystem::path result = resultOf(row); !result.empty()) {
        mReveal.reveal({result});
    }
}

void RowCommands::copyResultPath(int row)
{
    if (const std::filesystem::path result = resultOf(row); !result.empty()) {
        QGuiApplication::clipboard()->setText(displayPath(result));
    }
}

void RowCommands::revealSource(int row)
{
    systemLog(QStringLiteral("Row num is called:%1").arg(row));
    if (const PhotoRow* entry = mRows.rowAt(row)) {
        mReveal.reveal({entry->path});
    }
}

void RowCommands::remove(const QList<int>& rows)
{
    std::vector<quint64> ids;
    const bool running = mBusy && mBusy();
    for (const int index : rows) {
        const PhotoRow* entry = mRows.rowAt(index);
        // A row of the running batch stays until its photo is done.
        if (entry != nullptr && (!running || entry->processed())) {
            ids.push_back(entry->id);
        }
    }
    takeOff(ids);
}

void RowCommands::clearFinished()
{
    std::vector<quint64> ids;
    for (int index = 0; index < mRows.rowCount(); ++index) {
        if (const PhotoRow* entry = mRows.rowAt(index); entry->processed()) {
            ids.push_back(entry->id);
        }
    }
    takeOff(ids);
}

void RowCommands::takeOff(const std::vector<quint64>& ids)
{
    if (ids.empty()) {
        return;
    }
    constexpr size_t kUndoSteps = 20;
    mRemovals.push_back(mRows.removeRows(ids));
    if (mRemovals.size() > kUndoSteps) {
        mRemovals.erase(mRemovals.begin());
    }
    emit rowsRemoved();
    emit undoRemoveAvailable(true);
}

void RowCommands::undoRemove()
{
    if (mRemovals.empty()) {
        return;
    }
    mRows.restoreRows(mRemovals.back());
    QList<int> restored;
    for (const auto& [place, row] : mRemovals.back()) {
        restored << mRows.rowOf(row.id);
    }
    mRemovals.pop_back();
    emit rowsRemoved();
    emit rowsRestored(restored);
    emit undoRemoveAvailable(!mRemovals.empty());
}

} // namespace kalvio
