// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"

#include "app/MainWindow.h"
#include "views/PictureCompareView.h"
#include "views/PictureInfoView.h"

#include <QMenu>

namespace kalvio
{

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
            mWindow->selectRow(mModel.rowCount() - 1);
        }
        if (mWindow) {
            mWindow->showExportButtons(true, mSelection.currentRow() != nullptr &&
                                                 !mSelection.currentRow()->output().empty());
        }
        mSelection.refresh();
    });
    connect(&mRowCommands, &RowCommands::rowsRemoved, &mSelection, &SelectionController::refresh);
    connect(&mMenus, &MenuCommands::filesChosen, this, &Application::openFiles);
    mExports.setStatusSink([this](const QString& html) { mStatus.showRich(html); });
    connect(mPicture, &PictureCompareView::zoomChanged, &mSelection,
            &SelectionController::zoomChanged);
}

void Application::attachWindow(MainWindow& window)
{
    mWindow = &window;
    MainWindow* w = &window;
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
    connect(w, &MainWindow::zipRequested, this, [this] { mExports.zip(mSelection.currentRow()); });
    connect(w, &MainWindow::heifRequested, this,
            [this] { mExports.convertToHeif(mSelection.currentRow()); });
    connect(w, &MainWindow::outputFolderRequested, &mExports, &ExportActions::showOutputFolder);
    connect(w, &MainWindow::removeRowsRequested, this,
            [this, w] { mRowCommands.remove(w->selectedRows()); });
    connect(w, &MainWindow::clearFinishedRequested, &mRowCommands, &RowCommands::clearFinished);
    connect(w, &MainWindow::rowActivated, &mRowCommands, &RowCommands::openResult);
    connect(w, &MainWindow::rowDoubleClicked, &mRowCommands, &RowCommands::revealSource);
    connect(w, &MainWindow::rowMenuRequested, this, [this, w](int row, const QPoint& where) {
        if (row < 0) {
            return;
        }
        QMenu* menu = mRowCommands.rowMenu(row, w->selectedRows(), w);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(where);
    });
    connect(w, &MainWindow::statusLinkActivated, this, [this](const QString& link) {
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
    connect(&mBatches, &BatchController::batchStarted, w, [w] { w->showExportButtons(false); });
    connect(&mSelection, &SelectionController::exportsAvailable, w, &MainWindow::showExportButtons);
    connect(&mExports, &ExportActions::heifBusyChanged, w, &MainWindow::setHeifBusy);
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
