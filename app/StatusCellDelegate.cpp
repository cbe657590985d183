// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StatusCellDelegate.h"

#include "app/FileTableModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QtMath>

namespace kalvio
{

namespace
{

using Source = FileTableModel;

int progressOf(const QModelIndex& index)
{
    return index.data(Source::ProgressRole).toInt();
}

} // namespace

StatusCellDelegate::StatusCellDelegate(QAbstractItemView* view, QAbstractItemModel* model)
    : QStyledItemDelegate(view), mView(view), mModel(model)
{
    mTimer.setInterval(FrameIntervalMs);
    connect(&mTimer, &QTimer::timeout, this, &StatusCellDelegate::advanceFrame);
    connect(model, &QAbstractItemModel::dataChanged, this, &StatusCellDelegate::rescanRows);
    connect(model, &QAbstractItemModel::rowsInserted, this, &StatusCellDelegate::rescanRows);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &StatusCellDelegate::rescanRows);
    connect(model, &QAbstractItemModel::modelReset, this, &StatusCellDelegate::rescanRows);
    rescanRows();
}

void StatusCellDelegate::rescanRows()
{
    mAnimatingRows.clear();
    for (int row = 0; row < mModel->rowCount(); ++row) {
        if (progressOf(mModel->index(row, Source::StatusColumn)) == Source::ProgressAnimating) {
            mAnimatingRows.push_back(row);
        }
    }
    if (mAnimatingRows.empty()) {
        mTimer.stop();
    } else if (!mTimer.isActive()) {
        mTimer.start();
    }
}

void StatusCellDelegate::advanceFrame()
{
    mFrame = (mFrame + 1) % FrameCount;
    for (int row : mAnimatingRows) {
        mView->update(mModel->index(row, Source::StatusColumn));
    }
}

void StatusCellDelegate::initStyleOption(QStyleOptionViewItem* option,
                                         const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->decorationAlignment = Qt::AlignCenter;
    option->displayAlignment = Qt::AlignCenter;
    const int side = indicatorSize(option->rect);
    option->decorationSize = QSize(side, side);
}

void StatusCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    // Background and selection as for any cell; the icon or the indicator is
    // drawn centred by hand, as the style would put a lone icon at the left.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QIcon icon = cell.icon;
    cell.features &= ~QStyleOptionViewItem::HasDecoration;
    cell.icon = QIcon();
    cell.text.clear();
    const QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);

    const int side = indicatorSize(option.rect);
    QRect box(0, 0, side, side);
    box.moveCenter(option.rect.center());
    const int progress = progressOf(index);
    painter->save();
    if (progress != Source::ProgressHidden) {
        const bool selected = option.state & QStyle::State_Selected;
        const QColor color =
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        paintSpinner(*painter, box, color, progress == Source::ProgressAnimating ? mFrame : 0);
    } else if (!icon.isNull()) {
        icon.paint(painter, box, Qt::AlignCenter);
    }
    painter->restore();
}

void StatusCellDelegate::paintSpinner(QPainter& painter, const QRectF& rect, const QColor& color,
                                      int frame)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center());
    const qreal radius = rect.width() / 2.0;
    QPen pen(color, qMax(1.5, radius / 4.0), Qt::SolidLine, Qt::RoundCap);
    for (int spoke = 0; spoke < FrameCount; ++spoke) {
        // The spoke at `frame` is the head; the others fade behind it.
        const int age = (frame - spoke + FrameCount) % FrameCount;
        QColor faded = color;
        faded.setAlphaF(color.alphaF() * (1.0 - 0.8 * age / (FrameCount - 1)));
        pen.setColor(faded);
        painter.setPen(pen);
        const qreal angle = qDegreesToRadians(spoke * 360.0 / FrameCount - 90.0);
        const QPointF direction(qCos(angle), qSin(angle));
        painter.drawLine(direction * radius * 0.45, direction * radius * 0.85);
    }
}

QSize StatusCellDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    return base.expandedTo(QSize(24, 20));
}

int StatusCellDelegate::indicatorSize(const QRect& cell)
{
    return qBound(8, qMin(cell.width(), cell.height()) - 4, 18);
}

} // namespace kalvio
