// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainWindow.h"

#include "app/FileTableModel.h"
#include "platform/DropRules.h"
#include "views/PictureCompareView.h"
#include "views/PictureInfoView.h"

#include "app/FileTableView.h"
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStringList>
#include <QVBoxLayout>

namespace kalvio
{

MainWindow::MainWindow(PictureCompareView* picture, PictureInfoView* info, QWidget* parent)
    : QMainWindow(parent), mPicture(picture)
{
    setWindowTitle(QStringLiteral("Kalvio"));
    setObjectName(QStringLiteral("KalvioMainWindow"));
    mSplitView = new QSplitter(Qt::Vertical, this);
    mSplitView->setChildrenCollapsible(false);
    mSplitView->addWidget(buildViews(picture, info));
    mSplitView->addWidget(buildFileArea());
    mSplitView->setStretchFactor(0, 1);
    mSplitView->setStretchFactor(1, 0);
    setCentralWidget(mSplitView);
    connect(mSplitView, &QSplitter::splitterMoved, this, [this] {
        constrainDivider();
        mPicture->updateImage();
    });
    buildMenus();
    // Tab leaves the list for the compare view, where the arrow keys move
    // the slit, rather than walking the list's cells.
    mFileTable->setTabKeyNavigation(false);
    QWidget::setTabOrder(mFileTable, mPicture);
    setAcceptDrops(true);
    resize(1100, 800);
}

QWidget* MainWindow::buildViews(PictureCompareView* picture, PictureInfoView* info)
{
    auto* area = new QWidget(this);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    picture->setParent(area);
    picture->setObjectName(QStringLiteral("CompareView"));
    picture->setMinimumSize(200, 150);
    info->setParent(area);
    info->setObjectName(QStringLiteral("InfoView"));
    info->setFixedHeight(64);
    layout->addWidget(picture, 1);
    layout->addWidget(info, 0);
    connect(picture, &PictureCompareView::filesDropped, this, &MainWindow::filesDropped);
    return area;
}

QWidget* MainWindow::buildFileArea()
{
    auto* area = new QWidget(this);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(8, 6, 8, 8);
    mFileTable = new FileTableView(area);
    mFileTable->setObjectName(QStringLiteral("FileTable"));
    mFileTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows may be selected to take them off the list; the views and
    // exports follow the last one selected.
    mFileTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mFileTable->setDragEnabled(true);
    mFileTable->setAcceptDrops(true);
    mFileTable->setDropIndicatorShown(false);
    mFileTable->setDragDropMode(QAbstractItemView::DragDrop);
    mFileTable->setAlternatingRowColors(true);
    mFileTable->setShowGrid(false);
    mFileTable->setWordWrap(false);
    mFileTable->verticalHeader()->hide();
    mFileTable->horizontalHeader()->setSectionsMovable(true);
    mFileTable->horizontalHeader()->setHighlightSections(false);
    mFileTable->horizontalHeader()->setStretchLastSection(false);
    layout->addWidget(mFileTable, 1);

    auto* bar = new QHBoxLayout;
    mStatusText = tr("Drop files above");
    mStatus = new QLabel(mStatusText, area);
    mStatus->setTextFormat(Qt::PlainText);
    mStatus->setObjectName(QStringLiteral("StatusLine"));
    mStatus->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                     Qt::LinksAccessibleByKeyboard);
    connect(mStatus, &QLabel::linkActivated, this, &MainWindow::statusLinkActivated);
    mStatus->setMinimumHeight(36);
    // A long message is cut to the line, never the window widened for it.
    mStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    mStatus->installEventFilter(this);
    mZipButton = new QPushButton(tr("Zip"), area);
    mZipButton->setObjectName(QStringLiteral("ZipButton"));
    mZipButton->setToolTip(tr("Pack the selected result into a numbered zip archive"));
    mHeifButton = new QPushButton(tr("HEIF"), area);
    mHeifButton->setObjectName(QStringLiteral("HeifButton"));
    mHeifButton->setToolTip(tr("Convert the selected photo to HEIF"));
    // An encode takes a few seconds; the window stays usable meanwhile.
    mHeifBusy = new QProgressBar(area);
    mHeifBusy->setObjectName(QStringLiteral("HeifBusy"));
    mHeifBusy->setRange(0, 0);
    mHeifBusy->setMaximumWidth(120);
    mHeifBusy->setTextVisible(false);
    mHeifBusy->setToolTip(tr("Converting to HEIF…"));
    mHeifBusy->setAccessibleName(tr("Converting to HEIF…"));
    mHeifBusy->hide();
    mProgressText = new QLabel(area);
    mProgressText->setObjectName(QStringLiteral("ProgressText"));
    mBatchProgress = new QProgressBar(area);
    mBatchProgress->setObjectName(QStringLiteral("BatchProgress"));
    mBatchProgress->setMaximumWidth(160);
    mBatchProgress->setTextVisible(false);
    mBatchProgress->setAccessibleName(tr("Batch progress"));
    mStopButton = new QPushButton(tr("Stop"), area);
    mStopButton->setObjectName(QStringLiteral("StopButton"));
    mStopButton->setToolTip(tr("End the batch after the photo in progress (Esc)"));
    for (QWidget* widget :
         {static_cast<QWidget*>(mProgressText), static_cast<QWidget*>(mBatchProgress),
          static_cast<QWidget*>(mStopButton)}) {
        widget->hide();
    }
    connect(mStopButton, &QPushButton::clicked, this, &MainWindow::stopRequested);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &MainWindow::stopRequested);
    bar->addWidget(mStatus, 1);
    bar->addWidget(mProgressText);
    bar->addWidget(mBatchProgress);
    bar->addWidget(mStopButton);
    bar->addWidget(mHeifBusy);
    bar->addWidget(mZipButton);
    bar->addWidget(mHeifButton);
    layout->addLayout(bar);
    connect(mZipButton, &QPushButton::clicked, this, &MainWindow::zipRequested);
    connect(mHeifButton, &QPushButton::clicked, this, &MainWindow::heifRequested);
    connect(mFileTable, &FileTableView::rowDoubleClicked, this, &MainWindow::rowDoubleClicked);
    connect(mFileTable, &FileTableView::rowActivated, this, &MainWindow::rowActivated);
    connect(mFileTable, &FileTableView::deleteRequested, this, &MainWindow::removeRowsRequested);
    connect(mFileTable, &FileTableView::rowMenuRequested, this, &MainWindow::rowMenuRequested);
    return area;
}

QString MainWindow::progressText(int done, int total, double secondsLeft)
{
    const QString count = tr("%1 of %2").arg(done).arg(total);
    if (secondsLeft < 0 || done == 0) {
        return count;
    }
    const int seconds = static_cast<int>(secondsLeft + 0.5);
    const QString left = seconds < 60 ? tr("about %n s left", nullptr, std::max(seconds, 1))
                                      : tr("about %n min left", nullptr, (seconds + 30) / 60);
    return count + QStringLiteral(" \u00b7 ") + left;
}

void MainWindow::showProgress(int done, int total, double secondsLeft)
{
    const bool running = total > 0;
    mProgressText->setVisible(running);
    mBatchProgress->setVisible(running);
    mStopButton->setVisible(running);
    if (!running) {
        return;
    }
    if (done == 0) {
        mStopButton->setEnabled(true);
        mStopButton->setText(tr("Stop"));
    }
    mBatchProgress->setRange(0, total);
    mBatchProgress->setValue(done);
    mProgressText->setText(progressText(done, total, secondsLeft));
}

void MainWindow::showStopping()
{
    mStopButton->setEnabled(false);
    mStopButton->setText(tr("Stopping…"));
}

void MainWindow::fitInto(const QRect& available)
{
    if (available.isEmpty()) {
        return;
    }
    // Room for the frame the window manager adds.
    const QSize most = available.size() * 0.92;
    const QSize wanted = size().boundedTo(most).expandedTo(minimumSizeHint().boundedTo(most));
    resize(wanted);
    QRect frame(pos(), wanted);
    if (!available.contains(frame)) {
        frame.moveCenter(available.center());
        move(frame.topLeft());
    }
}

void MainWindow::setUndoRemoveEnabled(bool enabled)
{
    mUndoRemoveAction->setEnabled(enabled);
}

void MainWindow::setHeifBusy(bool busy)
{
    mHeifBusy->setVisible(busy);
}

void MainWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("&Open…"), QKeySequence::Open, this, &MainWindow::openRequested);
    file->addAction(tr("Open Fol&der…"), QKeySequence(tr("Ctrl+Shift+D")), this,
                    &MainWindow::openFolderRequested);
    file->addSeparator();
    mZipAction = file->addAction(tr("&Zip Selected Result"), QKeySequence(tr("Ctrl+Shift+Z")), this,
                                 &MainWindow::zipRequested);
    mHeifAction = file->addAction(tr("Convert Selected to &HEIF"), QKeySequence(tr("Ctrl+Shift+H")),
                                  this, &MainWindow::heifRequested);
    // Nothing selected, nothing to export.
    mZipAction->setEnabled(false);
    mHeifAction->setEnabled(false);
    file->addAction(tr("Show Output &Folder"), QKeySequence(tr("Ctrl+Shift+O")), this,
                    &MainWindow::outputFolderRequested);
    file->addSeparator();
    file->addAction(tr("&Quit"), QKeySequence::Quit, this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->addAction(tr("&Remove from List"), this, &MainWindow::removeRowsRequested);
    edit->addAction(tr("&Clear Finished"), this, &MainWindow::clearFinishedRequested);
    mUndoRemoveAction = edit->addAction(tr("&Undo Remove"), QKeySequence::Undo, this,
                                        &MainWindow::undoRemoveRequested);
    mUndoRemoveAction->setEnabled(false);
    edit->addSeparator();
    QAction* preferences =
        edit->addAction(tr("&Preferences…"), this, &MainWindow::preferencesRequested);
    // Linux desktops have no standard key for preferences; Ctrl+, is what
    // people try (and what other platforms use).
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Preferences);
    if (!keys.contains(QKeySequence(Qt::CTRL | Qt::Key_Comma))) {
        keys.append(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    }
    preferences->setShortcuts(keys);

    QMenu* view = menuBar()->addMenu(tr("&View"));
    QAction* light =
        view->addAction(tr("&Light Background"), this, &MainWindow::lightBackgroundToggled);
    light->setCheckable(true);
    QAction* log = view->addAction(tr("Log &Metadata"), this, &MainWindow::logMetadataToggled);
    log->setCheckable(true);

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(tr("Kalvio &Manual"), QKeySequence::HelpContents, this,
                    &MainWindow::manualRequested);
    help->addAction(tr("Technical &Support"), this, &MainWindow::supportRequested);
    help->addAction(tr("Check for &Updates…"), this, &MainWindow::updatesRequested);
    help->addSeparator();
    help->addAction(tr("&About Kalvio"), this, &MainWindow::aboutRequested);
}

void MainWindow::setModel(FileTableModel* model)
{
    mFileTable->setDataSource(model);
    connect(mFileTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::selectionChanged);
}

QList<int> MainWindow::selectedRows() const
{
    QList<int> rows;
    if (QItemSelectionModel* selection = mFileTable->selectionModel()) {
        for (const QModelIndex& index : selection->selectedRows()) {
            rows << index.row();
        }
    }
    return rows;
}

int MainWindow::currentRow() const
{
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.last();
}

void MainWindow::selectRow(int row)
{
    mFileTable->selectRow(row);
}

void MainWindow::selectRows(const QList<int>& rows)
{
    QItemSelectionModel* selection = mFileTable->selectionModel();
    if (selection == nullptr || rows.isEmpty()) {
        return;
    }
    QItemSelection wanted;
    for (const int row : rows) {
        const QModelIndex index = mFileTable->model()->index(row, 0);
        wanted.select(index, index);
    }
    selection->select(wanted, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection->setCurrentIndex(mFileTable->model()->index(rows.last(), 0),
                               QItemSelectionModel::NoUpdate);
    mFileTable->scrollTo(mFileTable->model()->index(rows.first(), 0));
}

Preferences::ColumnMover MainWindow::columnMover()
{
    return FileTableModel::columnMover(*mFileTable->horizontalHeader());
}

void MainWindow::showStatus(const QString& text, Qt::TextFormat format)
{
    mStatusText = text;
    mStatus->setTextFormat(format);
    fitStatus();
}

void MainWindow::fitStatus()
{
    if (mStatus->textFormat() != Qt::PlainText) {
        mStatus->setText(mStatusText); // the summaries and links: short, and kept whole
        mStatus->setToolTip(QString());
        return;
    }
    const QFontMetrics metrics(mStatus->font());
    const int width = std::max(mStatus->contentsRect().width(), 40);
    QStringList lines = mStatusText.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        line = metrics.elidedText(line, Qt::ElideMiddle, width);
    }
    const QString shown = lines.join(QLatin1Char('\n'));
    mStatus->setText(shown);
    mStatus->setToolTip(shown == mStatusText ? QString() : mStatusText);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mStatus && event->type() == QEvent::Resize) {
        fitStatus();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::showExportButtons(bool visible, bool zipEnabled, bool heifEnabled)
{
    mZipButton->setVisible(visible);
    mHeifButton->setVisible(visible);
    mZipButton->setEnabled(zipEnabled);
    mHeifButton->setEnabled(heifEnabled);
    mZipAction->setEnabled(visible && zipEnabled);
    mHeifAction->setEnabled(visible && heifEnabled);
}

SessionState::WindowLayout MainWindow::layout() const
{
    SessionState::WindowLayout layout;
    layout.geometry = saveGeometry();
    layout.splitter = mSplitView->saveState();
    const QHeaderView* header = mFileTable->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        layout.columnWidths << header->sectionSize(column);
    }
    return layout;
}

void MainWindow::restoreLayout(const SessionState::WindowLayout& layout)
{
    if (!layout.geometry.isEmpty()) {
        restoreGeometry(layout.geometry);
    }
    if (!layout.splitter.isEmpty()) {
        mSplitView->restoreState(layout.splitter);
    }
    QHeaderView* header = mFileTable->horizontalHeader();
    for (int column = 0; column < layout.columnWidths.size() && column < header->count();
         ++column) {
        if (layout.columnWidths[column] > 0) {
            header->resizeSection(column, layout.columnWidths[column]);
        }
    }
    // A stored size from a larger screen, or the first start at a large
    // scale factor: never larger than the screen.
    if (QScreen* where = screen()) {
        fitInto(where->availableGeometry());
    }
}

void MainWindow::setDividerPosition(int position)
{
    const QList<int> sizes = mSplitView->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    mSplitView->setSizes({position, std::max(0, total - position)});
}

void MainWindow::constrainDivider()
{
    QList<int> sizes = mSplitView->sizes();
    if (sizes.size() < 2) {
        return;
    }
    const int total = sizes[0] + sizes[1];
    const int position =
        std::clamp(sizes[0], kMinDivider, std::max(kMinDivider, std::min(kMaxDivider, total)));
    if (position != sizes[0]) {
        mSplitView->setSizes({position, total - position});
    }
}

// The answer is found once per drag: it reads the start of every dragged
// file, and move events come many times a second.
void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    mDropAcceptable = DropRules::acceptsDrop(event->mimeData());
    if (mDropAcceptable) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (mDropAcceptable) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const PathList paths = DropRules::droppedPaths(event->mimeData());
    if (paths.empty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit filesDropped(paths);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    mPicture->updateImage();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing the main window quits the program, when nothing is lost by it.
    if (mCloseGuard && !mCloseGuard()) {
        event->ignore();
        return;
    }
    event->accept();
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

} // namespace kalvio
