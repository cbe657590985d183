// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FileTableView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>

#include "app/FileTableModel.h"
#include "app/StatusCellDelegate.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMouseEvent>

namespace kalvio
{

FileTableView::FileTableView(QWidget* parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(false);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideMiddle);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
}

void FileTableView::setDataSource(FileTableModel* source)
{
    mSource = source;
    setModel(source);
    delete mStatusDelegate;
    mStatusDelegate = new StatusCellDelegate(this, source);
    setItemDelegateForColumn(FileTableModel::StatusColumn, mStatusDelegate);
    sizeColumns();
}

void FileTableView::sizeColumns()
{
    QHeaderView* header = horizontalHeader();
    header->setSectionResizeMode(FileTableModel::StatusColumn, QHeaderView::Fixed);
    header->resizeSection(FileTableModel::StatusColumn, 28);
    header->setSectionResizeMode(FileTableModel::FileColumn, QHeaderView::Stretch);
    const int numberWidth = fontMetrics().horizontalAdvance(QStringLiteral("1023 KB")) + 24;
    for (int column = FileTableModel::SizeColumn; column <= FileTableModel::TimeColumn; ++column) {
        header->resizeSection(column, numberWidth);
    }
    header->resizeSection(
        FileTableModel::EncodingColumn,
        fontMetrics().horizontalAdvance(QStringLiteral("Same look · 3840 × 2560")) + 24);
}

bool FileTableView::offerCopy(QDropEvent* event)
{
    if (!mDragAccepted || !(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

void FileTableView::dragEnterEvent(QDragEnterEvent* event)
{
    mDragAccepted = mSource != nullptr && event->source() != this &&
                    mSource->canDropMimeData(event->mimeData(), Qt::CopyAction, -1, -1, {});
    offerCopy(event);
}

void FileTableView::dragMoveEvent(QDragMoveEvent* event)
{
    offerCopy(event);
}

void FileTableView::dragLeaveEvent(QDragLeaveEvent* event)
{
    mDragAccepted = false;
    QTableView::dragLeaveEvent(event);
}

void FileTableView::dropEvent(QDropEvent* event)
{
    if (offerCopy(event) && !mSource->dropMimeData(event->mimeData(), Qt::CopyAction, -1, -1, {})) {
        event->ignore();
    }
    mDragAccepted = false;
}

void FileTableView::contextMenuEvent(QContextMenuEvent* event)
{
    const int row = indexAt(event->pos()).row();
    if (row >= 0 && !selectionModel()->isRowSelected(row, {})) {
        selectRow(row);
    }
    emit rowMenuRequested(row, event->globalPos());
    event->accept();
}

void FileTableView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (currentIndex().isValid()) {
            emit rowActivated(currentIndex().row());
            event->accept();
            return;
        }
        break;
    case Qt::Key_Delete:
        emit deleteRequested();
        event->accept();
        return;
    case Qt::Key_Home:
    case Qt::Key_End:
        // With Ctrl, Qt moves the current row without selecting it (Ctrl
        // keeps a selection in extended mode); people press it to go to the
        // first or the last photo and see it.
        if (event->modifiers() == Qt::ControlModifier && model() != nullptr &&
            model()->rowCount() > 0) {
            const int row = event->key() == Qt::Key_Home ? 0 : model()->rowCount() - 1;
            // Told outright: selectRow() reads the Ctrl still held as a toggle.
            selectionModel()->setCurrentIndex(model()->index(row, qMax(currentIndex().column(), 0)),
                                              QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
            scrollTo(currentIndex());
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

void FileTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    emit rowDoubleClicked(indexAt(event->position().toPoint()).row());
}

} // namespace kalvio
