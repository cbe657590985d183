// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppController.h"

#include "pipeline/OutputFolder.h"

#include "app/AboutWindow.h"
#include "app/FileTableModel.h"
#include "app/FileTableView.h"
#include "app/Links.h"
#include "app/MainWindow.h"
#include "app/ManualLink.h"
#include "app/QtWorkerUi.h"
#include "app/WorkerUi.h"
#include "imageio/PhotoFormats.h"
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

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QSysInfo>
#include <QUrl>

namespace kalvio
{
namespace
{

const QUrl kReleasesPage(QStringLiteral("https://kalvio.app/releases"));
const QUrl kSupportPage(QStringLiteral("https://kalvio.app/support"));

} // namespace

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

void AppController::appendBatchRows(const FileEntryList& items)
{
    if (mFileTableModel) {
        mFileTableModel->appendRows(items);
    } else {
        mFiles.append(items);
    }
}

void AppController::reloadRows()
{
    if (mFileTableModel) {
        mFileTableModel->reload();
    }
}

void AppController::restoreStatus()
{
    if (!mStatus) {
        return;
    }
    mStatus->setTextFormat(mLastStatusFormat);
    mStatus->setText(mLastStatus);
}

void AppController::showRichStatus(const QString& html)
{
    mLastStatus = html;
    mLastStatusFormat = Qt::RichText;
    mShowingRowFailure = false;
    if (mStatus) {
        mStatus->setTextFormat(Qt::RichText);
        mStatus->setText(html);
    }
}

void AppController::showStatus(const QString& text)
{
    mLastStatus = text;
    mLastStatusFormat = Qt::PlainText;
    mShowingRowFailure = false;
    if (mStatus) {
        mStatus->setTextFormat(Qt::PlainText);
        mStatus->setText(text);
        mStatus->repaint();
    }
}

void AppController::showProgress(int done, int total, double secondsLeft)
{
    if (mWindow) {
        mWindow->showProgress(done, total, secondsLeft);
    }
}

void AppController::stopBatch()
{
    if (workersRunning()) {
        mStopRequested = true;
        if (mWindow) {
            mWindow->showStopping();
        }
    }
}

void AppController::setExportButtonsHidden(bool hidden)
{
    if (mZipButton && mHeifButton) {
        mZipButton->setVisible(!hidden);
        mHeifButton->setVisible(!hidden);
    }
}

void AppController::rowChanged(const FileEntryPtr& row)
{
    if (mFileTableModel) {
        mFileTableModel->rowChanged(row);
    }
}

FileEntryPtr AppController::selectedRow() const
{
    if (!mFileTable || !mFileTable->selectionModel()) {
        return nullptr;
    }
    const QModelIndexList rows = mFileTable->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : mFileTableModel->rowAt(rows.last().row());
}

void AppController::onSelectionChanged()
{
    if (mPicture) {
        mPicture->zoomToFit(); // another photo starts whole
    }
    const FileEntryPtr row = selectedRow();
    setExportButtonsHidden(row == nullptr);
    // A photo without a result has nothing to pack.
    if (mZipButton) {
        mZipButton->setEnabled(row && !row->isFailed());
    }
    refreshSelection();
}

void AppController::refreshSelection()
{
    const FileEntryPtr row = selectedRow();
    if (!row) {
        clearSelectionViews();
        return;
    }
    std::unique_lock lock(mTotalsLock, std::try_to_lock);
    if (!lock.owns_lock()) {
        systemLog(QStringLiteral("try failed"));
        return;
    }
    if (row->isFailed()) {
        // The picture goes, and the view and the status line say why.
        const QString words = row->text(FileEntryKey::failure);
        if (mPicture) {
            mPicture->clearAll();
            mPicture->setMessage(words);
        }
        if (mStatus) {
            mStatus->setTextFormat(Qt::PlainText);
            mStatus->setText(QStringLiteral("%1: %2").arg(row->text(FileEntryKey::name), words));
        }
        mShowingRowFailure = true;
        showSelection(row->text(FileEntryKey::path), QString());
        return;
    }
    if (mPicture) {
        mPicture->setMessage(QString());
    }
    const QString warning = row->text(FileEntryKey::warning);
    if (!warning.isEmpty() && mStatus) {
        // Written from a damaged photo: said as long as the row is selected.
        mStatus->setTextFormat(Qt::PlainText);
        mStatus->setText(QStringLiteral("%1: %2").arg(row->text(FileEntryKey::name), warning));
        mShowingRowFailure = true;
    } else if (mShowingRowFailure) {
        mShowingRowFailure = false;
        restoreStatus();
    }
    showSelection(row->text(FileEntryKey::path),
                  row->contains(FileEntryKey::optimized) ? row->text(FileEntryKey::optimized)
                                                         : QString(),
                  false, row->text(FileEntryKey::look));
}

QString AppController::resultOf(int row) const
{
    const FileEntryPtr entry = mFileTableModel ? mFileTableModel->rowAt(row) : nullptr;
    if (!entry || !entry->isProcessed() || entry->isFailed()) {
        return {};
    }
    return entry->text(FileEntryKey::optimized);
}

QMenu* AppController::rowMenu(int row)
{
    auto* menu = new QMenu(mWindow);
    const bool hasResult = !resultOf(row).isEmpty();
    QAction* open = menu->addAction(tr("Open Result"), this, [this, row] { openResult(row); });
    QAction* showResult =
        menu->addAction(tr("Show Result in Folder"), this, [this, row] { revealResult(row); });
    menu->addAction(tr("Show Source in Folder"), this, [this, row] { revealRow(row); });
    QAction* copy =
        menu->addAction(tr("Copy Result Path"), this, [this, row] { copyResultPath(row); });
    for (QAction* action : {open, showResult, copy}) {
        action->setEnabled(hasResult);
    }
    menu->addSeparator();
    menu->addAction(tr("Remove from List"), this, &AppController::removeSelectedRows);
    return menu;
}

void AppController::openResult(int row)
{
    const QString result = resultOf(row);
    if (!result.isEmpty()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(result));
    }
}

void AppController::revealResult(int row)
{
    const QString result = resultOf(row);
    if (!result.isEmpty()) {
        mReveal.reveal({result});
    }
}

void AppController::copyResultPath(int row)
{
    const QString result = resultOf(row);
    if (!result.isEmpty()) {
        QGuiApplication::clipboard()->setText(result);
    }
}

void AppController::removeSelectedRows()
{
    if (!mFileTable || !mFileTableModel) {
        return;
    }
    FileEntryList rows;
    const bool running = workersRunning();
    for (const QModelIndex& index : mFileTable->selectionModel()->selectedRows()) {
        const FileEntryPtr entry = mFileTableModel->rowAt(index.row());
        // A row of the running batch stays until its photo is done.
        if (entry && (!running || entry->isProcessed())) {
            rows.push_back(entry);
        }
    }
    if (!rows.empty()) {
        mFileTableModel->removeEntries(rows);
        refreshSelection();
    }
}

void AppController::clearFinishedRows()
{
    if (!mFileTableModel) {
        return;
    }
    FileEntryList rows;
    for (const FileEntryPtr& entry : mFiles.snapshot()) {
        if (entry->isProcessed()) {
            rows.push_back(entry);
        }
    }
    if (!rows.empty()) {
        mFileTableModel->removeEntries(rows);
        refreshSelection();
    }
}

void AppController::revealRow(int row)
{
    systemLog(QStringLiteral("Row num is called:%1").arg(row));
    if (row < 0 || !mFileTableModel) {
        return;
    }
    if (const FileEntryPtr entry = mFileTableModel->rowAt(row)) {
        mReveal.reveal({entry->text(FileEntryKey::path)});
    }
}

void AppController::showOpenDialog()
{
    const QStringList files = QFileDialog::getOpenFileNames(
        mWindow, tr("Select image:"), QDir::homePath(),
        tr("Images (%1)").arg(PhotoFormats::openDialogPatterns().join(QLatin1Char(' '))), nullptr,
        QFileDialog::ReadOnly); // no new folders from this dialog
    if (!files.isEmpty()) {
        openFiles(files);
    }
}

void AppController::showOpenFolderDialog()
{
    // Walked as a dropped folder is: its photos and those of its subfolders.
    const QString folder = QFileDialog::getExistingDirectory(
        mWindow, tr("Select a folder of photos:"), QDir::homePath(),
        QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly);
    if (!folder.isEmpty()) {
        openFiles({folder});
    }
}

void AppController::showPreferences()
{
    mPreferencesDialog->updateUI();
    mPreferencesDialog->show();
    mPreferencesDialog->raise();
    mPreferencesDialog->activateWindow();
}

void AppController::showAbout()
{
    if (!mAboutWindow) {
        mAboutWindow = new AboutWindow(mWindow);
        mAboutWindow->setVersion(QCoreApplication::applicationVersion());
    }
    mAboutWindow->showCentered();
}

void AppController::checkForUpdates()
{
    QDesktopServices::openUrl(kReleasesPage);
}

void AppController::openSupportPage()
{
    QDesktopServices::openUrl(kSupportPage);
}

void AppController::showManual()
{
    // One link per request: it asks the site in the background, opens one
    // page and goes.
    auto* link = new ManualLink(
        QUrl(Links::manual), ManualLink::localManual(QCoreApplication::applicationDirPath()), this);
    connect(link, &ManualLink::opened, link, &QObject::deleteLater);
    link->open();
}

void AppController::toggleBackground()
{
    mInfoView->setUseLightBackground(!mInfoView->useLightBackground());
    mInfoView->update();
}

void AppController::toggleLogMetadata()
{
    mInfoView->setLogMetadata(!mInfoView->logMetadata());
    mInfoView->update();
}

void AppController::zipSelected()
{
    mExports.zip(selectedRow());
}

void AppController::convertSelectedToHeif()
{
    mExports.convertToHeif(selectedRow());
}

void AppController::showOutputFolder()
{
    mExports.showOutputFolder();
}

} // namespace kalvio
