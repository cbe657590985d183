// SPDX-License-Identifier: GPL-3.0-or-later
// The file table's model: one row per FileEntry of the controller's file list,
// six columns identified by "Status", "File", "Size", "OptimizedSize",
// "Savings" and "time". Rows only grow and never reorder (no sorting, no
// removal, no moves). Also the table's drop target and drag source.
//
// The model refers to the controller's FileList, which must outlive it, and
// keeps its own copy of the rows it has announced to views: appendRows adds to
// both, reload picks up rows someone else appended to the list. Every call
// below is for the main thread; the rows themselves are thread-safe, so the
// worker may change them at any time and then has rowChanged called on the
// main thread.
#pragma once

#include "pipeline/FileEntry.h"
#include "prefs/Preferences.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <functional>

class QHeaderView;

namespace kalvio
{

class FileList;

class FileTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        StatusColumn,
        FileColumn,
        SizeColumn,
        OptimizedSizeColumn,
        SavingsColumn,
        TimeColumn,
        ColumnCount
    };
    enum Role {
        // headerData, horizontal: the column's identifier ("Status", ...).
        ColumnIdentifierRole = Qt::UserRole + 1,
        // data: a ProgressState (int) for the row, in every column.
        ProgressRole,
    };
    enum ProgressState { ProgressHidden, ProgressAnimating, ProgressStopped };
    using OpenFiles = std::function<void(const QStringList& paths)>;

    // The format a drag out of this table carries besides the files, so a drop
    // back on the table can be told apart and refused.
    static const QString RowsMimeType;

    explicit FileTableModel(FileList& files, QObject* parent = nullptr);

    // Appends to the file list and to the table (the rows keep their order).
    void appendRows(const FileEntryList& rows);
    // A row's values changed: views redraw it. Unknown rows are ignored.
    void rowChanged(const FileEntryPtr& row);
    // Picks up rows appended to the file list behind the model's back and
    // redraws every row. Keeps the selection (no model reset).
    void reload();
    FileEntryPtr rowAt(int row) const; // null when out of range
    // Takes `rows` out of the file list and the table; the other rows keep
    // their order.
    void removeEntries(const FileEntryList& rows);
    int rowOf(const FileEntryPtr& row) const; // -1 when not in the table
    bool anyRowAnimating() const;

    // Where accepted drops go (the controller's openFiles).
    void setOpenFiles(OpenFiles openFiles) { mOpenFiles = std::move(openFiles); }

    static QString columnIdentifier(int column);
    static int columnForIdentifier(const QString& identifier); // -1 when unknown
    static ProgressState progressState(const FileEntry& row);
    // Moves the column `identifier` to visual `position` in `header`; unknown
    // identifiers and positions out of range are skipped. The settings' column
    // mover is this bound to the table's header (a no-op once the header is
    // destroyed).
    static void moveColumn(QHeaderView& header, const QString& identifier, int position);
    static Preferences::ColumnMover columnMover(QHeaderView& header);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QStringList mimeTypes() const override;
    // The dragged rows' files as URLs: the optimized output where it exists,
    // else the source (Linux has no file promises).
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    // Only copies are accepted: a move would let the source delete the photos.
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    void syncWithList();
    void addKnownRows(const FileEntryList& rows);
    QVariant displayText(const FileEntry& row, int column) const;
    QVariant decoration(const FileEntry& row, int column) const;
    QVariant toolTip(const FileEntry& row, int column) const;
    static QString dragFileFor(const FileEntry& row);

    FileList& mFiles;
    FileEntryList mRows;
    QHash<const FileEntry*, int> mRowOf;
    OpenFiles mOpenFiles;
};

} // namespace kalvio
