// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"

#include <QMessageBox>
#include <QPushButton>

#include "app/MainWindow.h"
#include "views/PictureCompareView.h"
#include "views/PictureInfoView.h"

#include <QMenu>

namespace kalvio
{

// Builds the parts and joins them with each other and the window. Files dropped or chosen go
// through openFiles to mBatches, whose reports come back as status text, a preview and, when a
// batch ends, a summary that also stores the settings and updates the selection. Members are
// constructed in the header's order, so a part comes after those it is handed by reference; the
// busy() callback given to mRowCommands is different, as mBatches is made last and must not be
// asked before that. A window is attached before start(), and mayQuit() holds back its closing
// while batches are running.
Application::Application(SettingsStore& store, Notifier& notifier, FileManagerReveal& reveal,
                         QObject* parent)
    : QObject(parent), mPrefs(store), mReporter(mTotals, mPrefs, notifier),
      mPicture(new PictureCompareView), mInfoView(new PictureInfoView),
      mSession(store, mPrefs, mTotals, *mPicture, mStatus), mMenus(mPrefs, *mInfoView),
      mSelection(mModel, mPrefs, *mPicture, *mInfoView, mStatus),
      mRowCommands(mModel, reveal, [this] { return mBatches.busy(); }), mExports(mPrefs, reveal),
      mBatches(mPrefs, mModel, mTotals, mReporter, notifier, reveal)
{
    connectParts();
}

Application::~Application()
{
    // The views belong to the window once it laid them out.
    for (QWidget* view :
         {static_cast<QWidget*>(mPicture.data()), static_cast<QWidget*>(mInfoView.data())}) {
        // A view deleted along with its window reads as null through the QPointer, and one that
        // still has a parent is left for that parent to delete. What remains is a view that was
        // not laid out, which nobody else would free.
        if (view != nullptr && view->parent() == nullptr) {
            delete view;
        }
    }
}

void Application::connectParts()
{
    connect(&mBatches, &BatchController::statusChanged, this,
            [this](const QString& text) { mStatus.show(text); });
    connect(&mBatches, &BatchController::photoStarted, &mSelection,
            &SelectionController::showProcessedPhoto);
    connect(&mBatches, &BatchController::batchFinished, this, [this](const QString& summary) {
        mStatus.showRich(summary);
        // A crash or a kill later loses nothing of this batch.
        mSession.storeSettingsAndTotal();
        // The last photo is shown unless the user chose one to look at.
        if (mWindow && mModel.rowCount() > 0 && mSelection.currentRow() == nullptr) {
            // Rows count from 0, so with 3 rows this selects row 2.
            mWindow->selectRow(mModel.rowCount() - 1);
        }
        // The row is read again because selectRow may just have changed it. With an empty list it
        // is null, which turns both row-dependent flags off; a failed row without output does the
        // same.
        if (mWindow) {
            const PhotoRow* row = mSelection.currentRow();
            mWindow->showExportButtons(true, row != nullptr && !row->output().empty(),
                                       row != nullptr && !row->failed());
        }
        mSelection.refresh();
    });
    connect(&mRowCommands, &RowCommands::rowsRemoved, &mSelection, &SelectionController::refresh);
    connect(&mMenus, &MenuCommands::filesChosen, this, &Application::openFiles);
    mExports.setStatusSink([this](const QString& html) { mStatus.showRich(html); });
    connect(mPicture, &PictureCompareView::zoomChanged, &mSelection,
            &SelectionController::zoomChanged);
}

bool Application::mayQuit()
{
    if (!mBatches.busy()) {
        return true;
    }
    if (mQuitting) {
        return false; // stopping already; the quit follows
    }
    // The question box runs its own event loop, so the last batch can end while it is open.
    // stopAll() then finds nothing to stop, and the final line lets the close go ahead at once.
    const bool stopAndQuit = mAskStopAndQuit ? mAskStopAndQuit() : askStopAndQuit(mWindow);
    if (!stopAndQuit) {
        return false;
    }
    // Set before stopping, so that another close request gets false without a second question or a
    // second quit connection.
    mQuitting = true;
    // The photo in progress ends and is recorded, with the batch's totals,
    // before the program goes.
    connect(
        &mBatches, &BatchController::idle, this,
        [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); },
        Qt::SingleShotConnection);
    // Comes after the connection to idle, so the signal cannot be missed. With the queue emptied,
    // the controller emits idle once the running batch has ended and its batchFinished handler has
    // stored the results; the quit is queued, so endBatch() returns before the event loop ends.
    mBatches.stopAll();
    return !mBatches.busy(); // nothing was running but drops waiting: nothing to wait for
}

bool Application::askStopAndQuit(QWidget* parent)
{
    QMessageBox box(QMessageBox::Question, tr("Quit Kalvio?"),
                    tr("Kalvio is still optimizing photos. Stop after the photo in progress and "
                       "quit? The photos not yet optimized are left as they are."),
                    QMessageBox::NoButton, parent);
    QPushButton* stop = box.addButton(tr("Stop and Quit"), QMessageBox::AcceptRole);
    QPushButton* keep = box.addButton(tr("Keep Working"), QMessageBox::RejectRole);
    // Return and Escape both mean keep working, and so does closing the box, as the escape button
    // then counts as clicked.
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    return box.clickedButton() == stop;
}

// Connections with the window at either end go away with it, but the callbacks handed over through
// setters hold the bare pointer w, so they must not be called once the window is gone.
void Application::attachWindow(MainWindow& window)
{
    mWindow = &window;
    MainWindow* w = &window;
    w->setCloseGuard([this] { return mayQuit(); });
    window.setModel(&mModel);
    mPrefs.setColumnMover(window.columnMover());
    mStatus.setSink(
        [w](const QString& text, Qt::TextFormat format) { w->showStatus(text, format); });
    mSelection.setCurrentRow([w] { return w->currentRow(); });
    mExports.setWindow(w);
    mMenus.setWindow(w);
    mSession.setWindow(w);

    connect(w, &MainWindow::filesDropped, this, &Application::openFiles);
    connect(w, &MainWindow::stopRequested, &mBatches, &BatchController::stop);
    connect(w, &MainWindow::selectionChanged, &mSelection, &SelectionController::selectionChanged);
    // The row is looked up when the request arrives, not when the window is attached; without a
    // current row, zip() gets null and does nothing.
    connect(w, &MainWindow::zipRequested, this, [this] { mExports.zip(mSelection.currentRow()); });
    connect(w, &MainWindow::heifRequested, this,
            [this] { mExports.convertToHeif(mSelection.currentRow()); });
    connect(w, &MainWindow::outputFolderRequested, &mExports, &ExportActions::showOutputFolder);
    connect(w, &MainWindow::removeRowsRequested, this,
            [this, w] { mRowCommands.remove(w->selectedRows()); });
    connect(w, &MainWindow::clearFinishedRequested, &mRowCommands, &RowCommands::clearFinished);
    connect(w, &MainWindow::undoRemoveRequested, &mRowCommands, &RowCommands::undoRemove);
    connect(&mRowCommands, &RowCommands::undoRemoveAvailable, w, &MainWindow::setUndoRemoveEnabled);
    connect(&mRowCommands, &RowCommands::rowsRestored, w, &MainWindow::selectRows);
    connect(w, &MainWindow::rowActivated, &mRowCommands, &RowCommands::openResult);
    connect(w, &MainWindow::rowDoubleClicked, &mRowCommands, &RowCommands::revealSource);
    connect(w, &MainWindow::rowMenuRequested, this, [this, w](int row, const QPoint& where) {
        if (row < 0) {
            return;
        }
        QMenu* menu = mRowCommands.rowMenu(row, w->selectedRows(), w);
        // popup() returns at once, so no scope here can own the menu; it deletes itself when it
        // closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(where);
    });
    connect(w, &MainWindow::statusLinkActivated, this, [this](const QString& link) {
        // A link without the prefix that ExportActions::revealLink writes gives an empty path and
        // is ignored.
        if (const QString path = ExportActions::revealedPath(link); !path.isEmpty()) {
            mExports.reveal(path);
        }
    });
    connect(w, &MainWindow::openRequested, &mMenus, &MenuCommands::showOpenDialog);
    connect(w, &MainWindow::openFolderRequested, &mMenus, &MenuCommands::showOpenFolderDialog);
    connect(w, &MainWindow::preferencesRequested, &mMenus, &MenuCommands::showPreferences);
    connect(w, &MainWindow::lightBackgroundToggled, &mMenus, &MenuCommands::toggleBackground);
    connect(w, &MainWindow::logMetadataToggled, &mMenus, &MenuCommands::toggleLogMetadata);
    connect(w, &MainWindow::manualRequested, &mMenus, &MenuCommands::showManual);
    connect(w, &MainWindow::supportRequested, &mMenus, &MenuCommands::openSupportPage);
    connect(w, &MainWindow::updatesRequested, &mMenus, &MenuCommands::checkForUpdates);
    connect(w, &MainWindow::aboutRequested, &mMenus, &MenuCommands::showAbout);

    connect(&mBatches, &BatchController::progressChanged, w, &MainWindow::showProgress);
    connect(&mBatches, &BatchController::stopping, w, &MainWindow::showStopping);
    // The counterpart is the batchFinished handler in connectParts(), which shows the buttons
    // again to suit the current row.
    connect(&mBatches, &BatchController::batchStarted, w, [w] { w->showExportButtons(false); });
    connect(&mSelection, &SelectionController::exportsAvailable, w, &MainWindow::showExportButtons);
    connect(&mExports, &ExportActions::heifBusyChanged, w, &MainWindow::setHeifBusy);
    // Last, so that mSession has its window and any signal the window emits meanwhile finds its
    // slots connected.
    mSession.restoreSlit();
}

void Application::start()
{
    if (mWindow) {
        mWindow->showExportButtons(false);
    }
    mMenus.prepareDialogs();
    mSession.start();
}

} // namespace kalvio
