// SPDX-License-Identifier: GPL-3.0-or-later
// The file table: rows selected whole, columns the user may move (the settings
// can put them back), no sorting, and drops that always copy. The model is the
// FileTableModel; the status column gets its own delegate.
//
// A drop is offered when the model accepts the data (JPEG or PNG content, not
// rows dragged out of this table). Whatever the source proposes, the table
// answers a copy, so a file manager never deletes dropped photos.
//
// Threads: main thread only.
#pragma once

#include <QTableView>

namespace kalvio
{

class FileTableModel;
class StatusCellDelegate;

class FileTableView : public QTableView
{
    Q_OBJECT
public:
    explicit FileTableView(QWidget* parent = nullptr);

    // Sets the model and the status column's delegate; the source must outlive
    // the view.
    void setDataSource(FileTableModel* source);
    FileTableModel* dataSource() const { return mSource; }
    StatusCellDelegate* statusDelegate() const { return mStatusDelegate; }

signals:
    // A double click anywhere in the table: the row under the pointer, or -1
    // below the last row.
    void rowDoubleClicked(int row);
    // The context menu was asked for over `row` (-1 below the last row), at
    // `globalPos`.
    void rowMenuRequested(int row, const QPoint& globalPos);
    // Enter on the current row; Delete on the selection.
    void rowActivated(int row);
    void deleteRequested();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool offerCopy(QDropEvent* event);
    void sizeColumns();

    FileTableModel* mSource = nullptr;
    StatusCellDelegate* mStatusDelegate = nullptr;
    // Decided once per drag: reading the files' content on every move is
    // wasted work.
    bool mDragAccepted = false;
};

} // namespace kalvio
