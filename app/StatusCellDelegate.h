// SPDX-License-Identifier: GPL-3.0-or-later
// Paints the file table's status cell: the row's status icon, centred, or a
// spinning indeterminate progress indicator while the row waits or runs
// (FileTableModel::ProgressRole). The spinner ticks from a timer
// that runs only while some row animates, so an idle table costs nothing.
//
// Threads: main thread only. The delegate is a child of the view and follows
// the model it is given (which must be the view's).
#pragma once

#include <QStyledItemDelegate>
#include <QTimer>
#include <vector>

class QAbstractItemView;

namespace kalvio
{

class StatusCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int FrameCount = 12;
    static constexpr int FrameIntervalMs = 80;

    StatusCellDelegate(QAbstractItemView* view, QAbstractItemModel* model);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    bool isAnimating() const { return mTimer.isActive(); }
    int frame() const { return mFrame; }
    // The timer's tick: the next frame, and the animating cells redrawn.
    void advanceFrame();
    // Draws the indicator at `frame` centred in `rect`.
    static void paintSpinner(QPainter& painter, const QRectF& rect, const QColor& color, int frame);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    void rescanRows();
    static int indicatorSize(const QRect& cell);

    QAbstractItemView* mView;
    QAbstractItemModel* mModel;
    QTimer mTimer;
    std::vector<int> mAnimatingRows;
    int mFrame = 0;
};

} // namespace kalvio
