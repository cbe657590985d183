// SPDX-License-Identifier: GPL-3.0-or-later
// The file table's model: it owns the rows of the file list (PhotoRow
// values), six columns identified by "Status", "File", "Size",
// "OptimizedSize", "Savings" and "time". Rows keep their order; they are
// appended by batches, finished with their outcome and taken off the list on
// request. Also the table's drop target and drag source.
//
// Threads: main thread only, rows included; batches hand their outcomes over
// to it there.
#pragma once

#include "app/PhotoRow.h"
#include "prefs/Preferences.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <functional>
#include <vector>

class QHeaderView;

namespace kalvio
{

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
        EncodingColumn, // how the output was made, and its pixel size when made smaller
        ColumnCount
    };
    enum Role {
        // headerData, horizontal: the column's identifier ("Status", ...).
        ColumnIdentifierRole = Qt::UserRole + 1,
        // data: a ProgressState (int) for the row, in every column.
        ProgressRole,
    };
    enum ProgressState { ProgressHidden, ProgressAnimating, ProgressStopped };
    using OpenFiles = std::function<void(const PathList& paths)>;

    // The format a drag out of this table carries besides the files, so a drop
    // back on the table can be told apart and refused.
    static const QString RowsMimeType;

    explicit FileTableModel(QObject* parent = nullptr);

    // New rows, waiting, at the end of the list; their ids in the same order.
    std::vector<quint64> appendRows(const PathList& paths, const std::vector<qint64>& sizes);
    // What became of row `id`: it shows it from now on (Stopped rows wait for
    // the next batch). Unknown ids (a row taken off the list) are passed over.
    void finishRow(quint64 id, const PhotoOutcome& outcome);
    // Null when out of range; valid until the rows change.
    const PhotoRow* rowAt(int row) const;
    const PhotoRow* rowById(quint64 id) const;
    int rowOf(quint64 id) const; // -1 when not in the table
    // A row taken off the list, with the place it had.
    using RemovedRow = std::pair<int, PhotoRow>;
    // Takes the rows `ids` off the list; the other rows keep their order.
    // Returns them, first place first, for restoreRows.
    std::vector<RemovedRow> removeRows(const std::vector<quint64>& ids);
    // Puts rows removeRows took back at their places (at the end when the
    // list has become shorter); rows already in the list are passed over.
    void restoreRows(const std::vector<RemovedRow>& rows);
    // The rows no batch has processed yet, in the list's order.
    std::vector<quint64> unprocessedRows() const;
    bool anyRowAnimating() const;

    // Where accepted drops go (the controller's openFiles).
    void setOpenFiles(OpenFiles openFiles) { mOpenFiles = std::move(openFiles); }

    static QString columnIdentifier(int column);
    static int columnForIdentifier(const QString& identifier); // -1 when unknown
    ProgressState progressState(const PhotoRow& row) const;
    // Row `id`'s photo is being worked on: it spins until it is finished.
    // Two can be at once (one encoded while the next is filtered).
    void addRowInProgress(quint64 id);
    // The batch has ended: no row spins.
    void clearRowsInProgress();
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
    void reindex();
    QVariant displayText(const PhotoRow& row, int column) const;
    QVariant decoration(const PhotoRow& row, int column) const;
    QVariant toolTip(const PhotoRow& row, int column) const;
    static std::filesystem::path dragFileFor(const PhotoRow& row);

    std::vector<PhotoRow> mRows;
    QHash<quint64, int> mRowOf;
    quint64 mNextId = 1;
    QSet<quint64> mInProgress;
    OpenFiles mOpenFiles;
};

} // namespace kalvio
