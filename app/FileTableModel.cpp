// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FileTableModel.h"

#include <QApplication>
#include <QStyle>

#include "app/RowTexts.h"
#include "platform/DropRules.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <set>
#include <utility>

namespace kalvio
{

namespace
{

const QStringList& identifiers()
{
    static const QStringList ids = {QStringLiteral("Status"),  QStringLiteral("File"),
                                    QStringLiteral("Size"),    QStringLiteral("OptimizedSize"),
                                    QStringLiteral("Savings"), QStringLiteral("time"),
                                    QStringLiteral("Encoding")};
    return ids;
}

QIcon statusIcon(RowTexts::Icon icon)
{
    // Main thread only, like every model call; icons load once.
    static QHash<int, QIcon> cache;
    auto it = cache.find(static_cast<int>(icon));
    if (it == cache.end()) {
        QIcon loaded;
        switch (icon) {
        case RowTexts::Icon::Warning:
            // The warning sign is the desktop theme's own.
            loaded = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
            break;
        case RowTexts::Icon::Error:
            loaded = QIcon(QStringLiteral(":/icons/erroranimation.png"));
            break;
        case RowTexts::Icon::Check:
        case RowTexts::Icon::None:
            loaded = QIcon(QStringLiteral(":/icons/checkanimation.png"));
            break;
        }
        it = cache.insert(static_cast<int>(icon), loaded);
    }
    return *it;
}

bool isNumberColumn(int column)
{
    return column >= FileTableModel::SizeColumn && column <= FileTableModel::TimeColumn;
}

// Numbers right, names left; the encoding, which follows the right-aligned
// time, centred so the two do not read as one phrase.
QVariant alignmentOf(int column)
{
    const Qt::Alignment horizontal = isNumberColumn(column)                     ? Qt::AlignRight
                                     : column == FileTableModel::EncodingColumn ? Qt::AlignHCenter
                                                                                : Qt::AlignLeft;
    return QVariant::fromValue(horizontal | Qt::AlignVCenter);
}

} // namespace

const QString FileTableModel::RowsMimeType = DropRules::ownRowsFormat();

FileTableModel::FileTableModel(QObject* parent) : QAbstractTableModel(parent) {}

std::vector<quint64> FileTableModel::appendRows(const PathList& paths,
                                                const std::vector<qint64>& sizes)
{
    std::vector<quint64> ids;
    if (paths.empty()) {
        return ids;
    }
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(paths.size()) - 1);
    for (size_t i = 0; i < paths.size(); ++i) {
        PhotoRow row;
        row.id = mNextId++;
        row.path = paths[i];
        row.size = i < sizes.size() ? sizes[i] : 0;
        mRowOf.insert(row.id, static_cast<int>(mRows.size()));
        ids.push_back(row.id);
        mRows.push_back(std::move(row));
    }
    endInsertRows();
    return ids;
}

void FileTableModel::finishRow(quint64 id, const PhotoOutcome& outcome)
{
    const int r = rowOf(id);
    if (r < 0) {
        return;
    }
    PhotoRow& row = mRows[static_cast<size_t>(r)];
    row.state = PhotoRow::stateOf(outcome);
    row.outcome = outcome;
    emit dataChanged(index(r, 0), index(r, ColumnCount - 1));
}

const PhotoRow* FileTableModel::rowAt(int row) const
{
    if (row < 0 || row >= rowCount()) {
        return nullptr;
    }
    return &mRows[static_cast<size_t>(row)];
}

const PhotoRow* FileTableModel::rowById(quint64 id) const
{
    return rowAt(rowOf(id));
}

std::vector<FileTableModel::RemovedRow> FileTableModel::removeRows(const std::vector<quint64>& ids)
{
    std::vector<int> indexes;
    for (const quint64 id : ids) {
        const int index = rowOf(id);
        if (index >= 0) {
            indexes.push_back(index);
        }
    }
    std::sort(indexes.rbegin(), indexes.rend());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    std::vector<RemovedRow> removed;
    for (const int index : indexes) {
        beginRemoveRows({}, index, index);
        removed.emplace_back(index, std::move(mRows[size_t(index)]));
        mRows.erase(mRows.begin() + index);
        endRemoveRows();
    }
    reindex();
    std::reverse(removed.begin(), removed.end());
    return removed;
}

void FileTableModel::restoreRows(const std::vector<RemovedRow>& rows)
{
    // First places first: each row goes back among the rows that were
    // before it, so the list regains its order.
    for (const auto& [place, row] : rows) {
        if (rowOf(row.id) >= 0) {
            continue;
        }
        const int index = std::min(place, rowCount());
        beginInsertRows({}, index, index);
        mRows.insert(mRows.begin() + index, row);
        endInsertRows();
        reindex();
    }
}

void FileTableModel::reindex()
{
    mRowOf.clear();
    for (size_t i = 0; i < mRows.size(); ++i) {
        mRowOf.insert(mRows[i].id, static_cast<int>(i));
    }
}

int FileTableModel::rowOf(quint64 id) const
{
    return mRowOf.value(id, -1);
}

std::vector<quint64> FileTableModel::unprocessedRows() const
{
    std::vector<quint64> ids;
    for (const PhotoRow& row : mRows) {
        if (!row.processed()) {
            ids.push_back(row.id);
        }
    }
    return ids;
}

bool FileTableModel::anyRowAnimating() const
{
    return std::any_of(mRows.cbegin(), mRows.cend(), [this](const PhotoRow& row) {
        return progressState(row) == ProgressAnimating;
    });
}

QString FileTableModel::columnIdentifier(int column)
{
    return identifiers().value(column);
}

int FileTableModel::columnForIdentifier(const QString& identifier)
{
    return static_cast<int>(identifiers().indexOf(identifier));
}

FileTableModel::ProgressState FileTableModel::progressState(const PhotoRow& row) const
{
    // Only the photo being worked on spins; the queued ones say "Waiting".
    return row.state == PhotoRow::State::Waiting && mInProgress.contains(row.id) ? ProgressAnimating
                                                                                 : ProgressHidden;
}

void FileTableModel::addRowInProgress(quint64 id)
{
    mInProgress.insert(id);
    if (const int r = rowOf(id); r >= 0) {
        emit dataChanged(index(r, 0), index(r, ColumnCount - 1));
    }
}

void FileTableModel::clearRowsInProgress()
{
    const QSet<quint64> before = std::exchange(mInProgress, {});
    for (const quint64 id : before) {
        if (const int r = rowOf(id); r >= 0) {
            emit dataChanged(index(r, 0), index(r, ColumnCount - 1));
        }
    }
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
    const PhotoRow* row = index.isValid() ? rowAt(index.row()) : nullptr;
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
        return alignmentOf(index.column());
    case ProgressRole:
        return progressState(*row);
    default:
        return {};
    }
}

QVariant FileTableModel::displayText(const PhotoRow& row, int column) const
{
    switch (column) {
    case FileColumn:
        return row.name();
    case SizeColumn:
        return RowTexts::sizeText(row);
    case OptimizedSizeColumn:
        return RowTexts::outputSizeText(row);
    case SavingsColumn:
        if (row.state == PhotoRow::State::Waiting && !mInProgress.contains(row.id)) {
            return tr("Waiting");
        }
        return RowTexts::savingsText(row);
    case TimeColumn:
        return RowTexts::timeText(row);
    case EncodingColumn:
        return RowTexts::encodingText(row);
    default:
        return {};
    }
}

QVariant FileTableModel::decoration(const PhotoRow& row, int column) const
{
    const RowTexts::Icon icon = RowTexts::icon(row);
    if (column != StatusColumn || icon == RowTexts::Icon::None) {
        return {};
    }
    return statusIcon(icon);
}

QVariant FileTableModel::toolTip(const PhotoRow& row, int column) const
{
    if (column == FileColumn) {
        return displayPath(row.path);
    }
    if (column == StatusColumn && row.processed()) {
        return RowTexts::statusToolTip(row);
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
        const QStringList titles = {QString(),     tr("File"), tr("Size"),    tr("Optimized"),
                                    tr("Savings"), tr("Time"), tr("Encoding")};
        return titles.value(section);
    }
    if (role == Qt::ToolTipRole && section == StatusColumn) {
        return tr("Status");
    }
    if (role == Qt::TextAlignmentRole) {
        return alignmentOf(section);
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
        urls << urlFromPath(dragFileFor(*rowAt(row)));
        rowNumbers << QString::number(row);
    }
    auto* data = new QMimeData;
    data->setUrls(urls);
    data->setData(RowsMimeType, rowNumbers.join(QLatin1Char(',')).toUtf8());
    return data;
}

std::filesystem::path FileTableModel::dragFileFor(const PhotoRow& row)
{
    const std::filesystem::path output = row.output();
    std::error_code ec;
    return !output.empty() && std::filesystem::is_regular_file(output, ec) ? output : row.path;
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
    const PathList paths = DropRules::droppedPaths(data);
    if (paths.empty()) {
        return false;
    }
    mOpenFiles(paths);
    return true;
}

} // namespace kalvio
