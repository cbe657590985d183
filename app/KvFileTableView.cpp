#include "KvFileTableView.h"

#include "KalvioTableViewDataSource.h"
#include "KvStatusCellDelegate.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMouseEvent>

KvFileTableView::KvFileTableView(QWidget* parent) : QTableView(parent)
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

void KvFileTableView::setDataSource(KalvioTableViewDataSource* source)
{
    mSource = source;
    setModel(source);
    delete mStatusDelegate;
    mStatusDelegate = new KvStatusCellDelegate(this, source);
    setItemDelegateForColumn(KalvioTableViewDataSource::StatusColumn, mStatusDelegate);
    sizeColumns();
}

void KvFileTableView::sizeColumns()
{
    QHeaderView* header = horizontalHeader();
    header->setSectionResizeMode(KalvioTableViewDataSource::StatusColumn, QHeaderView::Fixed);
    header->resizeSection(KalvioTableViewDataSource::StatusColumn, 28);
    header->setSectionResizeMode(KalvioTableViewDataSource::FileColumn, QHeaderView::Stretch);
    const int numberWidth = fontMetrics().horizontalAdvance(QStringLiteral("1023 KB")) + 24;
    for (int column = KalvioTableViewDataSource::SizeColumn;
         column < KalvioTableViewDataSource::ColumnCount; ++column) {
        header->resizeSection(column, numberWidth);
    }
}

bool KvFileTableView::offerCopy(QDropEvent* event)
{
    if (!mDragAccepted || !(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

void KvFileTableView::dragEnterEvent(QDragEnterEvent* event)
{
    mDragAccepted = mSource != nullptr && event->source() != this &&
                    mSource->canDropMimeData(event->mimeData(), Qt::CopyAction, -1, -1, {});
    offerCopy(event);
}

void KvFileTableView::dragMoveEvent(QDragMoveEvent* event)
{
    offerCopy(event);
}

void KvFileTableView::dragLeaveEvent(QDragLeaveEvent* event)
{
    mDragAccepted = false;
    QTableView::dragLeaveEvent(event);
}

void KvFileTableView::dropEvent(QDropEvent* event)
{
    if (offerCopy(event) && !mSource->dropMimeData(event->mimeData(), Qt::CopyAction, -1, -1, {})) {
        event->ignore();
    }
    mDragAccepted = false;
}

void KvFileTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    emit rowDoubleClicked(indexAt(event->position().toPoint()).row());
}
