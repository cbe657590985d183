// SPDX-License-Identifier: GPL-3.0-or-later
// AppController's part for the table: rows handed over by the worker, the
// status line, the selected row's views and what a row offers.
#include "app/AppController.h"

#include "app/FileTableModel.h"
#include "app/MainWindow.h"
#include "platform/FileManagerReveal.h"
#include "platform/SystemLog.h"
#include "views/PictureCompareView.h"
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QUrl>

namespace kalvio
{

// Keeps the photo table, the status line and the views of the selected row in step. New rows go
// through the table model, or straight into mFiles while there is no model. A change of selection
// runs from onSelectionChanged to refreshSelection, which picks the row's pictures and may put the
// row's own message on the status line; mLastStatus and mShowingRowFailure let restoreStatus bring
// the general message back. The row actions keep a row number and look the entry up again when
// they run. Removal gathers the entries first and deletes them in one call.
void AppController::appendBatchRows(const FileEntryList& items)
{
    if (mFileTableModel) {
        mFileTableModel->appendRows(items);
    } else {
        mFiles.append(items);
    }
}

void AppController::reloadRows()
{
    if (mFileTableModel) {
        mFileTableModel->reload();
    }
}

void AppController::restoreStatus()
{
    if (!mStatus) {
        return;
    }
    mStatus->setTextFormat(mLastStatusFormat);
    mStatus->setText(mLastStatus);
}

void AppController::showRichStatus(const QString& html)
{
    // Text and format are kept even without a label, because restoreStatus needs both later.
    // Clearing mShowingRowFailure makes this the current message, so the next refreshSelection has
    // no row message to undo.
    mLastStatus = html;
    mLastStatusFormat = Qt::RichText;
    mShowingRowFailure = false;
    if (mStatus) {
        mStatus->setTextFormat(Qt::RichText);
        mStatus->setText(html);
    }
}

void AppController::showStatus(const QString& text)
{
    mLastStatus = text;
    mLastStatusFormat = Qt::PlainText;
    mShowingRowFailure = false;
    if (mStatus) {
        mStatus->setTextFormat(Qt::PlainText);
        mStatus->setText(text);
        // Paints now, not at the next turn of the event loop, so the text shows even if the caller
        // then keeps the main thread busy.
        mStatus->repaint();
    }
}

void AppController::showProgress(int done, int total, double secondsLeft)
{
    if (mWindow) {
        mWindow->showProgress(done, total, secondsLeft);
    }
}

void AppController::stopBatch()
{
    // Raises the flag and returns without waiting for the workers. With no worker running the flag
    // stays untouched, so this call cannot leave a stop request behind for a later batch.
    if (workersRunning()) {
        mStopRequested = true;
        if (mWindow) {
            mWindow->showStopping();
        }
    }
}

void AppController::setExportButtonsHidden(bool hidden)
{
    if (mZipButton && mHeifButton) {
        mZipButton->setVisible(!hidden);
        mHeifButton->setVisible(!hidden);
    }
}

void AppController::rowChanged(const FileEntryPtr& row)
{
    if (mFileTableModel) {
        mFileTableModel->rowChanged(row);
    }
}

FileEntryPtr AppController::selectedRow() const
{
    if (!mFileTable || !mFileTable->selectionModel()) {
        return nullptr;
    }
    const QModelIndexList rows = mFileTable->selectionModel()->selectedRows();
    // With several rows selected, the last index in Qt's list stands for the selection.
    return rows.isEmpty() ? nullptr : mFileTableModel->rowAt(rows.last().row());
}

void AppController::onSelectionChanged()
{
    // Done here and not in refreshSelection, which also runs after rows are removed and leaves the
    // zoom alone.
    if (mPicture) {
        mPicture->zoomToFit(); // another photo starts whole
    }
    const FileEntryPtr row = selectedRow();
    setExportButtonsHidden(row == nullptr);
    // A photo without a result has nothing to pack.
    if (mZipButton) {
        mZipButton->setEnabled(row && !row->isFailed());
    }
    refreshSelection();
}

void AppController::refreshSelection()
{
    const FileEntryPtr row = selectedRow();
    if (!row) {
        clearSelectionViews();
        return;
    }
    // Does not wait for the lock: if it is taken, this refresh is dropped and the views stay as
    // they are.
    std::unique_lock lock(mTotalsLock, std::try_to_lock);
    if (!lock.owns_lock()) {
        systemLog(QStringLiteral("try failed"));
        return;
    }
    if (row->isFailed()) {
        // The picture goes, and the view and the status line say why.
        const QString words = row->text(FileEntryKey::failure);
        if (mPicture) {
            mPicture->clearAll();
            mPicture->setMessage(words);
        }
        if (mStatus) {
            // Written to the label directly, not through showStatus, so mLastStatus still holds
            // the general message. Example: the line says "Done", a failed row changes it to
            // "a.jpg: reason", and selecting a good row without a warning brings "Done" back.
            mStatus->setTextFormat(Qt::PlainText);
            mStatus->setText(QStringLiteral("%1: %2").arg(row->text(FileEntryKey::name), words));
        }
        mShowingRowFailure = true;
        showSelection(row->text(FileEntryKey::path), QString());
        return;
    }
    if (mPicture) {
        mPicture->setMessage(QString());
    }
    const QString warning = row->text(FileEntryKey::warning);
    if (!warning.isEmpty() && mStatus) {
        // Written from a damaged photo: said as long as the row is selected.
        mStatus->setTextFormat(Qt::PlainText);
        mStatus->setText(QStringLiteral("%1: %2").arg(row->text(FileEntryKey::name), warning));
        // The flag covers warnings as well as failures: it means that the status line holds a
        // row's own message.
        mShowingRowFailure = true;
    } else if (mShowingRowFailure) {
        mShowingRowFailure = false;
        restoreStatus();
    }
    showSelection(row->text(FileEntryKey::path),
                  row->contains(FileEntryKey::optimized) ? row->text(FileEntryKey::optimized)
                                                         : QString(),
                  false, row->text(FileEntryKey::look));
}

QString AppController::resultOf(int row) const
{
    const FileEntryPtr entry = mFileTableModel ? mFileTableModel->rowAt(row) : nullptr;
    if (!entry || !entry->isProcessed() || entry->isFailed()) {
        return {};
    }
    return entry->text(FileEntryKey::optimized);
}

QMenu* AppController::rowMenu(int row)
{
    // The menu is a child of mWindow, so it lives as long as the window unless the caller deletes
    // it sooner.
    auto* menu = new QMenu(mWindow);
    const bool hasResult = !resultOf(row).isEmpty();
    QAction* open = menu->addAction(tr("Open Result"), this, [this, row] { openResult(row); });
    QAction* showResult =
        menu->addAction(tr("Show Result in Folder"), this, [this, row] { revealResult(row); });
    menu->addAction(tr("Show Source in Folder"), this, [this, row] { revealRow(row); });
    QAction* copy =
        menu->addAction(tr("Copy Result Path"), this, [this, row] { copyResultPath(row); });
    for (QAction* action : {open, showResult, copy}) {
        action->setEnabled(hasResult);
    }
    menu->addSeparator();
    // Works on the table's selection, not on the row number given to rowMenu.
    menu->addAction(tr("Remove from List"), this, &AppController::removeSelectedRows);
    return menu;
}

void AppController::openResult(int row)
{
    const QString result = resultOf(row);
    if (!result.isEmpty()) {
        // fromLocalFile escapes characters such as # and %, which would otherwise be read as parts
        // of a URL.
        QDesktopServices::openUrl(QUrl::fromLocalFile(result));
    }
}

void AppController::revealResult(int row)
{
    const QString result = resultOf(row);
    if (!result.isEmpty()) {
        mReveal.reveal({result});
    }
}

void AppController::copyResultPath(int row)
{
    const QString result = resultOf(row);
    if (!result.isEmpty()) {
        QGuiApplication::clipboard()->setText(result);
    }
}

void AppController::removeSelectedRows()
{
    if (!mFileTable || !mFileTableModel) {
        return;
    }
    // Entries are collected before anything is removed, since a removal shifts the row numbers
    // behind it. With three rows selected during a batch and one of them processed, only that one
    // is collected.
    FileEntryList rows;
    const bool running = workersRunning();
    for (const QModelIndex& index : mFileTable->selectionModel()->selectedRows()) {
        const FileEntryPtr entry = mFileTableModel->rowAt(index.row());
        // A row of the running batch stays until its photo is done.
        if (entry && (!running || entry->isProcessed())) {
            rows.push_back(entry);
        }
    }
    if (!rows.empty()) {
        mFileTableModel->removeEntries(rows);
        refreshSelection();
    }
}

void AppController::clearFinishedRows()
{
    if (!mFileTableModel) {
        return;
    }
    FileEntryList rows;
    // Goes through all rows, selected or not, and keeps those not yet processed.
    for (const FileEntryPtr& entry : mFiles.snapshot()) {
        if (entry->isProcessed()) {
            rows.push_back(entry);
        }
    }
    if (!rows.empty()) {
        mFileTableModel->removeEntries(rows);
        refreshSelection();
    }
}

void AppController::revealRow(int row)
{
    systemLog(QStringLiteral("Row num is called:%1").arg(row));
    if (row < 0 || !mFileTableModel) {
        return;
    }
    if (const FileEntryPtr entry = mFileTableModel->rowAt(row)) {
        mReveal.reveal({entry->text(FileEntryKey::path)});
    }
}

} // namespace kalvio
