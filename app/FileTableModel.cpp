// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FileTableModel.h"

#include <QApplication>
#include <QStyle>

#include "pipeline/FileList.h"
#include "platform/DropRules.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <set>

namespace kalvio
{

namespace
{

const QStringList& identifiers()
{
    static const QStringList ids = {QStringLiteral("Status"),  QStringLiteral("File"),
                                    QStringLiteral("Size"),    QStringLiteral("OptimizedSize"),
                                    QStringLiteral("Savings"), QStringLiteral("time")};
    return ids;
}

QIcon statusIcon(const QString& name)
{
    // Main thread only, like every model call; icons load once.
    static QHash<QString, QIcon> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        // The warning sign is the desktop theme's own.
        it = cache.insert(name, name == kWarningIcon ? QApplication::style()->standardIcon(
                                                           QStyle::SP_MessageBoxWarning)
                                                     : QIcon(QStringLiteral(":/icons/") + name));
    }
    return *it;
}

bool isNumberColumn(int column)
{
    return column >= FileTableModel::SizeColumn && column <= FileTableModel::TimeColumn;
}

} // namespace

const QString FileTableModel::RowsMimeType = DropRules::ownRowsFormat();

FileTableModel::FileTableModel(FileList& files, QObject* parent)
    : QAbstractTableModel(parent), mFiles(files)
{
    addKnownRows(mFiles.snapshot());
}

void FileTableModel::appendRows(const FileEntryList& rows)
{
    if (rows.empty()) {
        return;
    }
    syncWithList(); // rows appended elsewhere come first, as they do in the list
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    mFiles.append(rows);
    addKnownRows(rows);
    endInsertRows();
}

void FileTableModel::rowChanged(const FileEntryPtr& row)
{
    const int r = rowOf(row);
    if (r >= 0) {
        emit dataChanged(index(r, 0), index(r, ColumnCount - 1));
    }
}

void FileTableModel::reload()
{
    syncWithList();
    if (rowCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
    }
}

FileEntryPtr FileTableModel::rowAt(int row) const
{
    if (row < 0 || row >= rowCount()) {
        return nullptr;
    }
    return mRows[static_cast<size_t>(row)];
}

void FileTableModel::removeEntries(const FileEntryList& rows)
{
    mFiles.remove(rows);
    std::vector<int> indexes;
    for (const FileEntryPtr& row : rows) {
        const int index = rowOf(row);
        if (index >= 0) {
            indexes.push_back(index);
        }
    }
    std::sort(indexes.rbegin(), indexes.rend());
    for (const int index : indexes) {
        beginRemoveRows({}, index, index);
        mRows.erase(mRows.begin() + index);
        endRemoveRows();
    }
    mRowOf.clear();
    for (size_t i = 0; i < mRows.size(); ++i) {
        mRowOf.insert(mRows[i].get(), static_cast<int>(i));
    }
}

int FileTableModel::rowOf(const FileEntryPtr& row) const
{
    return mRowOf.value(row.get(), -1);
}

bool FileTableModel::anyRowAnimating() const
{
    return std::any_of(mRows.cbegin(), mRows.cend(), [](const FileEntryPtr& row) {
        return progressState(*row) == ProgressAnimating;
    });
}

void FileTableModel::syncWithList()
{
    const FileEntryList all = mFiles.snapshot();
    const int known = rowCount();
    if (static_cast<int>(all.size()) > known) {
        beginInsertRows({}, known, static_cast<int>(all.size()) - 1);
        addKnownRows(FileEntryList(all.begin() + known, all.end()));
        endInsertRows();
    }
}

void FileTableModel::addKnownRows(const FileEntryList& rows)
{
    for (const FileEntryPtr& row : rows) {
        mRowOf.insert(row.get(), static_cast<int>(mRows.size()));
        mRows.push_back(row);
    }
}

QString FileTableModel::columnIdentifier(int column)
{
    return identifiers().value(column);
}

int FileTableModel::columnForIdentifier(const QString& identifier)
{
    return static_cast<int>(identifiers().indexOf(identifier));
}

FileTableModel::ProgressState FileTableModel::progressState(const FileEntry& row)
{
    const QVariantHash values = row.snapshot();
    if (values.value(FileEntryKey::showHideProgressControl).toBool()) {
        return ProgressHidden;
    }
    return values.value(FileEntryKey::startStopAnimation).toBool() ? ProgressAnimating
                                                                   : ProgressStopped;
}

void FileTableModel::moveColumn(QHeaderView& header, const QString& identifier, int position)
{
    const int logical = columnForIdentifier(identifier);
    if (logical < 0 || logical >= header.count() || position < 0 || position >= header.count()) {
        return;
    }
    const int from = header.visualIndex(logical);
    if (from != position) {
        header.moveSection(from, position);
    }
}

Preferences::ColumnMover FileTableModel::columnMover(QHeaderView& header)
{
    // The settings may outlive the window: a mover whose header is gone does
    // nothing.
    return [guarded = QPointer<QHeaderView>(&header)](const QString& identifier, int position) {
        if (guarded) {
            moveColumn(*guarded, identifier, position);
        }
    };
}

int FileTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(mRows.size());
}

int FileTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FileTableModel::data(const QModelIndex& index, int role) const
{
    const FileEntryPtr row = index.isValid() ? rowAt(index.row()) : nullptr;
    if (!row) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return displayText(*row, index.column());
    case Qt::DecorationRole:
        return decoration(*row, index.column());
    case Qt::ToolTipRole:
        return toolTip(*row, index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(isNumberColumn(index.column())
                                       ? Qt::AlignRight | Qt::AlignVCenter
                                       : Qt::AlignLeft | Qt::AlignVCenter);
    case ProgressRole:
        return progressState(*row);
    default:
        return {};
    }
}

QVariant FileTableModel::displayText(const FileEntry& row, int column) const
{
    static const QHash<int, QString> keys = {{FileColumn, FileEntryKey::name},
                                             {SizeColumn, FileEntryKey::size},
                                             {OptimizedSizeColumn, FileEntryKey::sizeOpt},
                                             {SavingsColumn, FileEntryKey::savings},
                                             {TimeColumn, FileEntryKey::time}};
    const auto key = keys.constFind(column);
    return key == keys.cend() ? QVariant() : QVariant(row.text(*key));
}

QVariant FileTableModel::decoration(const FileEntry& row, int column) const
{
    const QString icon = row.text(FileEntryKey::imageStatusIcon);
    if (column != StatusColumn || icon.isEmpty()) {
        return {};
    }
    return statusIcon(icon);
}

QVariant FileTableModel::toolTip(const FileEntry& row, int column) const
{
    if (column == FileColumn) {
        return row.text(FileEntryKey::path);
    }
    // The output file on success, the failure's text on error.
    if (column == StatusColumn && row.isProcessed()) {
        const QString warning = row.text(FileEntryKey::warning);
        if (!warning.isEmpty()) {
            return row.text(FileEntryKey::optimized) + QLatin1Char('\n') + warning;
        }
        const QString reason = row.text(FileEntryKey::reason);
        return reason.isEmpty() ? row.text(FileEntryKey::optimized)
                                : row.text(FileEntryKey::optimized) + QLatin1Char('\n') + reason;
    }
    return {};
}

QVariant FileTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) {
        return {};
    }
    if (role == ColumnIdentifierRole) {
        return columnIdentifier(section);
    }
    if (role == Qt::DisplayRole) {
        const QStringList titles = {QString(),       tr("File"),    tr("Size"),
                                    tr("Optimized"), tr("Savings"), tr("Time")};
        return titles.value(section);
    }
    if (role == Qt::ToolTipRole && section == StatusColumn) {
        return tr("Status");
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(isNumberColumn(section) ? Qt::AlignRight | Qt::AlignVCenter
                                                           : Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

Qt::ItemFlags FileTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::ItemIsDropEnabled; // a drop anywhere is a drop on the whole list
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
           Qt::ItemNeverHasChildren;
}

QStringList FileTableModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData* FileTableModel::mimeData(const QModelIndexList& indexes) const
{
    std::set<int> rows;
    for (const QModelIndex& index : indexes) {
        if (rowAt(index.row())) {
            rows.insert(index.row());
        }
    }
    if (rows.empty()) {
        return nullptr;
    }
    QList<QUrl> urls;
    QStringList rowNumbers;
    for (int row : rows) {
        urls << QUrl::fromLocalFile(dragFileFor(*rowAt(row)));
        rowNumbers << QString::number(row);
    }
    auto* data = new QMimeData;
    data->setUrls(urls);
    data->setData(RowsMimeType, rowNumbers.join(QLatin1Char(',')).toUtf8());
    return data;
}

QString FileTableModel::dragFileFor(const FileEntry& row)
{
    // "optimized" holds the output path, or "-" or a failure text.
    const QFileInfo output(row.text(FileEntryKey::optimized));
    return output.isAbsolute() && output.isFile() ? output.filePath()
                                                  : row.text(FileEntryKey::path);
}

Qt::DropActions FileTableModel::supportedDragActions() const
{
    return Qt::CopyAction;
}

Qt::DropActions FileTableModel::supportedDropActions() const
{
    return Qt::CopyAction;
}

bool FileTableModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                     const QModelIndex&) const
{
    return action == Qt::CopyAction && data != nullptr && !data->hasFormat(RowsMimeType) &&
           DropRules::acceptsDrop(data);
}

bool FileTableModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                  const QModelIndex& parent)
{
    if (!mOpenFiles || !canDropMimeData(data, action, row, column, parent)) {
        return false;
    }
    const QStringList paths = DropRules::droppedPaths(data);
    if (paths.isEmpty()) {
        return false;
    }
    mOpenFiles(paths);
    return true;
}

} // namespace kalvio
