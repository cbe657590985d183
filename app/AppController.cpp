// SPDX-License-Identifier: GPL-3.0-or-later
// The controller's wiring, start and quit; the rows, the status line and the
// selection are in AppControllerRows.cpp, the menu commands in
// AppControllerCommands.cpp.
#include "app/AppController.h"

#include "app/AboutWindow.h"
#include "app/FileTableModel.h"
#include "app/FileTableView.h"
#include "app/Links.h"
#include "app/MainWindow.h"
#include "app/QtWorkerUi.h"
#include "app/WorkerUi.h"
#include "pipeline/OutputFolder.h"
#include "platform/FileManagerReveal.h"
#include "platform/MainThreadCall.h"
#include "platform/Paths.h"
#include "platform/SettingsStore.h"
#include "platform/SystemLog.h"
#include "prefs/HistoryLog.h"
#include "prefs/PreferencesDialog.h"
#include "prefs/PreferencesHub.h"
#include "views/PictureCompareView.h"
#include "views/PictureInfoView.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QSysInfo>

namespace kalvio
{
AppController::AppController(SettingsStore& store, Notifier& notifier, FileManagerReveal& reveal,
                             QObject* parent)
    : QObject(parent), mStore(store), mPrefs(store), mReporter(mTotals, mPrefs, notifier),
      mReveal(reveal), mSession(store), mRenderer(mPrefs), mSelection(mRenderer, this),
      mExports(mPrefs, reveal, mRenderer),
      mBatches([this](std::mutex& batchLock) { return workerContext(batchLock); })
{
}

// A worker uses this object to its last step; the program's quit path leaves
// the process instead of destroying a controller with workers (mBatches,
// destroyed first, waits for them otherwise).
AppController::~AppController() = default;

WorkerContext AppController::workerContext(std::mutex& batchLock)
{
    // The batch waits while its photo is shown: the main thread prepares the
    // view's copy of the preview meanwhile, so the photo is filtered at once.
    auto showProcessing = [this](const RenderedPhoto& photo) {
        const std::optional<QVariantMap> metadata =
            photo.render.opened ? std::optional(photo.render.metadata) : std::nullopt;
        MainThreadCall::post(this, [this, metadata, preview = photo.preview] {
            showProcessedPhoto(metadata, preview);
        });
    };
    return WorkerContext{mPrefs,  mFiles,     batchLock,      mTotals,        mReporter,
                         mReveal, *mWorkerUi, showProcessing, &mStopRequested};
}

void AppController::showProcessedPhoto(const std::optional<QVariantMap>& metadata,
                                       const QImage& preview)
{
    // A selected row keeps the view: the compare view and the strip always
    // describe one photo.
    if (selectedRow() || !mPicture) {
        return;
    }
    mPicture->clearAll();
    mPicture->setPhotoSize(QSize());
    mRenderer.show(metadata, preview);
    mPicture->updateImage();
    if (mInfoView) {
        mInfoView->update();
    }
}

void AppController::attachWindow(MainWindow* window)
{
    mWindow = window;
    mPicture = window->picture();
    mInfoView = window->infoView();
    mFileTable = window->fileTable();
    mStatus = window->status();
    mZipButton = window->zipButton();
    mHeifButton = window->heifButton();
    mSplitView = window->splitView();
    mSelection.setViews(mPicture, mInfoView);
    mExports.setWindow(window);
    mExports.setStatusSink([this](const QString& html) { showRichStatus(html); });
    mStatus->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                     Qt::LinksAccessibleByKeyboard);
    connect(mStatus, &QLabel::linkActivated, this, [this](const QString& link) {
        const QString path = ExportActions::revealedPath(link);
        if (!path.isEmpty()) {
            mReveal.reveal({path});
        }
    });

    mFileTableModel = new FileTableModel(mFiles, this);
    mFileTableModel->setOpenFiles([this](const QStringList& paths) { openFiles(paths); });
    window->fileTable()->setDataSource(mFileTableModel);
    connect(mFileTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { onSelectionChanged(); });
    connect(window->fileTable(), &FileTableView::rowDoubleClicked, this,
            [this](int row) { revealRow(row); });
    connect(window->fileTable(), &FileTableView::rowActivated, this,
            [this](int row) { openResult(row); });
    connect(window->fileTable(), &FileTableView::deleteRequested, this,
            &AppController::removeSelectedRows);
    connect(window->fileTable(), &FileTableView::rowMenuRequested, this,
            [this](int row, const QPoint& where) {
                if (row < 0) {
                    return;
                }
                QMenu* menu = rowMenu(row);
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(where);
            });
    mPrefs.setColumnMover(FileTableModel::columnMover(*mFileTable->horizontalHeader()));

    mQtWorkerUi = std::make_unique<QtWorkerUi>(*this);
    setWorkerUi(mQtWorkerUi.get());
    connectViews();
    setupCompletionHooks();

    mPicture->setSlitPosition(mSession.slitPosition());
    // A closer look wants the selected photo at full size.
    connect(mPicture, &PictureCompareView::zoomChanged, this, [this](bool zoomed) {
        const FileEntryPtr row = selectedRow();
        if (zoomed && row && !row->isFailed()) {
            showSelection(row->text(FileEntryKey::path),
                          row->isProcessed() ? row->text(FileEntryKey::optimized) : QString(), true,
                          row->text(FileEntryKey::look));
        }
    });
    mPicture->requestUpdateImage();
}

void AppController::connectViews()
{
    // Both views take these from any thread and draw on the main thread.
    QPointer<PictureCompareView> view = mPicture;
    QPointer<PictureInfoView> info = mInfoView;
    mRenderer.setReceivers(
        [view](const QImage& image) {
            if (view) {
                view->setBeforeImage(image);
            }
        },
        [info](const std::optional<QVariantMap>& metadata) {
            if (info) {
                info->setMetadata(metadata);
            }
        });
}

void AppController::setupCompletionHooks()
{
    CompletionReporter::Hooks hooks;
    hooks.showStatus = [this](const QString& html) {
        MainThreadCall::post(this, [this, html] { showRichStatus(html); });
    };
    hooks.selectLastRowAndShowButtons = [this] {
        MainThreadCall::post(this, [this] {
            // A crash or a kill later loses nothing of this batch.
            storeSettingsAndTotal();
            const int rows = mFileTableModel->rowCount();
            if (rows > 0) {
                mFileTable->selectRow(rows - 1);
            }
            setExportButtonsHidden(false);
        });
    };
    mReporter.setHooks(std::move(hooks));
    mReporter.setTotalLock(&mTotalsLock);
}

void AppController::start()
{
    setExportButtonsHidden(true);
    connect(&PreferencesHub::instance(), &PreferencesHub::changed, this,
            &AppController::reloadPrefs);
    logRunningInfo();
    if (!mPreferencesDialog) {
        mPreferencesDialog = new PreferencesDialog(mWindow);
        // Hands the settings over and loads the stored ones into them.
        mPreferencesDialog->setPrefs(&mPrefs);
    }
    if (mPrefs.logEnabled()) {
        HistoryLog::createLogFile();
    }
    showStatus(tr("Drop files above"));
    createOutputFolder();
    if (mWindow) {
        restoreWindowLayout();
        mWindow->show();
        mWindow->raise();
        mWindow->activateWindow();
        mWindow->setMouseTracking(true);
    }
    HistoryLog::addToLog(HistoryLog::applicationStartedRecord(QDateTime::currentDateTime()),
                         HistoryLog::logFileName());
    if (!mSession.lastUpdateCheck()) {
        mPicture->setSlitPosition(SessionState::kFirstStartSlit);
        const QList<int> sizes = mSplitView->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        mSplitView->setSizes({SessionState::kFirstStartDivider,
                              std::max(0, total - SessionState::kFirstStartDivider)});
        mPicture->requestUpdateImage();
    }
}

void AppController::restoreWindowLayout()
{
    const SessionState::WindowLayout layout = mSession.windowLayout();
    if (!layout.geometry.isEmpty()) {
        mWindow->restoreGeometry(layout.geometry);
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
    if (QScreen* screen = mWindow->screen()) {
        mWindow->fitInto(screen->availableGeometry());
    }
}

void AppController::saveWindowLayout()
{
    if (!mWindow) {
        return;
    }
    SessionState::WindowLayout layout;
    layout.geometry = mWindow->saveGeometry();
    layout.splitter = mSplitView->saveState();
    QHeaderView* header = mFileTable->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        layout.columnWidths << header->sectionSize(column);
    }
    mSession.saveWindowLayout(layout);
}

void AppController::createOutputFolder()
{
    const QString stored = mPrefs.outputPath();
    if (stored.isNull()) {
        systemLog(QStringLiteral("output to: %1").arg(stored));
        return;
    }
    const QString expanded = Paths::expandTilde(stored);
    if (const engine::Status ready = prepareOutputFolder(expanded); !ready) {
        systemLog(QStringLiteral("createDirectoryAtPath %1, error :%2")
                      .arg(expanded, QString::fromStdString(ready.error().reason)));
        return;
    }
    systemLog(QStringLiteral("output to: %1").arg(stored));
}

void AppController::logRunningInfo()
{
    const QString version = QCoreApplication::applicationVersion();
    const QString versionText = QStringLiteral("Version: %1").arg(version);
    if (!mAboutWindow) {
        mAboutWindow = new AboutWindow(mWindow);
    }
    mAboutWindow->setVersion(version);
    // The platform's name stands where the original line named its system.
    systemLog(QStringLiteral("\n%1 %2 on %3")
                  .arg(QCoreApplication::applicationName().toLower(), versionText,
                       QSysInfo::prettyProductName()));
}

void AppController::reloadPrefs()
{
    // The stored total may hold this run's savings already (see
    // storeSettingsAndTotal): the one in memory stays the one from start.
    std::lock_guard lock(mTotalsLock);
    const qint64 atStart = mPrefs.totalSaved();
    mPrefs.load();
    mPrefs.setTotalSaved(atStart);
    systemLog(QStringLiteral("reloadPrefs %1").arg(mPrefs.description()));
}

void AppController::storeSettingsAndTotal()
{
    // The preferences keep the total stored at start in memory (the summary
    // adds this run's savings to it); the store gets the sum.
    std::lock_guard lock(mTotalsLock);
    const qint64 atStart = mPrefs.totalSaved();
    mPrefs.setTotalSaved(atStart + mTotals.batchTotalsSaved());
    mPrefs.save();
    mPrefs.setTotalSaved(atStart);
    mStore.sync();
}

void AppController::saveOnQuit()
{
    disconnect(&PreferencesHub::instance(), nullptr, this, nullptr);
    mPrefs.setTotalSaved(mPrefs.totalSaved() + mTotals.batchTotalsSaved());
    mPrefs.save();
    if (mPicture) {
        mSession.saveSlitPosition(mPicture->slitPosition());
    }
    saveWindowLayout();
    mStore.sync();
    HistoryLog::addToLog(HistoryLog::applicationQuitRecord(QDateTime::currentDateTime()),
                         HistoryLog::logFileName());
}

void AppController::openFiles(const QStringList& paths)
{
    if (mPrefs.debug()) {
        systemLog(QStringLiteral("\noptimizing now.. calling BG thread with %1").arg(paths.size()));
    }
    mBatches.start(paths);
}

} // namespace kalvio
