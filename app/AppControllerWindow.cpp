// The window half of the controller: start-up, quit, selection, actions.
#include "app/AboutWindow.h"
#include "app/AppController.h"
#include "app/FileTableModel.h"
#include "app/FileTableView.h"
#include "app/Links.h"
#include "app/MainWindow.h"
#include "app/ManualLink.h"
#include "app/QtWorkerUi.h"
#include "export/HeifConverter.h"
#include "pipeline/SourceRenderer.h"
#include "pipeline/StatusTexts.h"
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

#include "platform/ColorConverter.h"
#include "platform/ImageSource.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QSysInfo>
#include <QThread>
#include <QUrl>

namespace kalvio
{

namespace
{

// Ties the controller to its window: it wires the widgets, restores and saves the settings, and
// loads the pictures of the selected row. attachWindow has to run before start, because start uses
// the picture and split views it stores. Each selection goes through showSelection, which starts a
// thread for loadSelection; that thread renders the source, decodes the result and posts the
// redraw to the main thread. mLoadGeneration tells a loader whether it is still the newest,
// mRenderLock and mPublishLock keep loaders from mixing their output, and mLoadersRunning lets
// waitForLoaders wait for them. saveOnQuit writes back the slit position and the running total.
const QString kSlitLocationKey = QStringLiteral("slitlocation");
// The absence of this entry is also what marks a first start, see lastUpdateCheck and start.
const QString kLastUpdateKey = QStringLiteral("LastUpdate");
const QUrl kReleasesPage(QStringLiteral("https://kalvio.app/releases"));
const QUrl kSupportPage(QStringLiteral("https://kalvio.app/support"));
// Slit position on a first start, and the fallback for a stored one that is missing or outside 0
// to 100.
constexpr int kFirstStartSlit = 50;
// Size in pixels of the split view's first pane on a first start.
constexpr int kFirstStartDivider = 450;

// The open dialog's file types, in this order.
const QStringList kOpenTypes = {QStringLiteral("JPG"), QStringLiteral("png"), QStringLiteral("NEF"),
                                QStringLiteral("DNG"), QStringLiteral("CR2"), QStringLiteral("SR2"),
                                QStringLiteral("PEF"), QStringLiteral("MRW"), QStringLiteral("RAW"),
                                QStringLiteral("NRW"), QStringLiteral("ERF"), QStringLiteral("MOS"),
                                QStringLiteral("TIF")};

QString fileSizeText(const QString& path)
{
    // A file whose attributes cannot be read counts as 0 bytes.
    const QFileInfo info(path);
    return StatusTexts::formatNumber(info.exists() ? static_cast<uint64_t>(info.size()) : 0);
}

// Our JPEGs are written upright and carry no orientation; a kept copy of the
// source does, and must be turned like the "before" picture to line up.
QImage decodeOptimized(const QString& path)
{
    QString error;
    std::unique_ptr<kalvio::ImageSource> source = kalvio::ImageSource::open(path, &error);
    kalvio::DecodedImage decoded;
    if (!source || !source->decode(decoded, &error)) {
        // The reason in error is dropped: a result that cannot be decoded becomes a null image, so
        // the view gets no "after" picture.
        return {};
    }
    const QVariantMap properties = source->properties();
    return SourceRenderer::upright(kalvio::ColorConverter::toSrgb(std::move(decoded), &error),
                                   SourceRenderer::orientation(&properties));
}

} // namespace

void AppController::attachWindow(MainWindow* window)
{
    mWindow = window;
    picture = window->picture();
    infoView = window->infoView();
    mFileTable = window->fileTable();
    mStatus = window->status();
    mZipButton = window->zipButton();
    mHeifButton = window->heifButton();
    mSplitView = window->splitView();

    mFileTableModel = new FileTableModel(mFiles, this);
    mFileTableModel->setOpenFiles([this](const QStringList& paths) { openFiles(paths); });
    window->fileTable()->setDataSource(mFileTableModel);
    // Connected after setDataSource, because a Qt view gets a new selection model whenever a model
    // is set; a connection made earlier would listen to the old one.
    connect(mFileTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { onSelectionChanged(); });
    connect(window->fileTable(), &FileTableView::rowDoubleClicked, this,
            [this](int row) { revealRow(row); });
    mPrefs.setColumnMover(FileTableModel::columnMover(*mFileTable->horizontalHeader()));

    mQtWorkerUi = std::make_unique<QtWorkerUi>(*this);
    // The controller keeps ownership through mQtWorkerUi and hands out a bare pointer, so the
    // object must live as long as workers may use it.
    setWorkerUi(mQtWorkerUi.get());
    // Needs picture and infoView, which are set above: the receivers take their pointers at this
    // moment.
    connectRenderReceivers();
    setupCompletionHooks();

    bool ok = false;
    // ok is false when nothing is stored or the value is not a number, and the default is used.
    // The range check then looks at what the view reports, so a position of 140 or -3 is replaced
    // by 50.
    const qlonglong stored = mStore.value(kSlitLocationKey).toLongLong(&ok);
    picture->setSlitPosition(ok ? stored : kFirstStartSlit);
    if (picture->slitPosition() < 0 || picture->slitPosition() > 100) {
        picture->setSlitPosition(kFirstStartSlit);
    }
    picture->requestUpdateImage();
}

void AppController::connectRenderReceivers()
{
    // Both views take these from any thread and draw on the main thread.
    QPointer<PictureCompareView> view = picture;
    // A QPointer becomes null when Qt deletes the widget, so a receiver called after that does
    // nothing.
    QPointer<PictureInfoView> info = infoView;
    setRenderReceivers(
        [view](const QImage& image) {
            if (view) {
                view->setBeforeImage(image);
            }
        },
        [info](const QVariantMap& metadata) {
            if (info) {
                info->setMetadata(metadata);
            }
        });
}

void AppController::setupCompletionHooks()
{
    CompletionReporter::Hooks hooks;
    hooks.showStatus = [this](const QString& html) {
        // The text is captured by value, because the label is set later on the main thread, when
        // the caller's string may be gone.
        MainThreadCall::post(this, [this, html] {
            if (mStatus) {
                mStatus->setTextFormat(Qt::RichText);
                mStatus->setText(html);
            }
        });
    };
    hooks.selectLastRowAndShowButtons = [this] {
        MainThreadCall::post(this, [this] {
            const int rows = mFileTableModel->rowCount();
            if (rows > 0) {
                // Selecting the row triggers onSelectionChanged, which loads its pictures. The
                // buttons are shown separately below, which also covers an empty table and a row
                // that was already selected.
                mFileTable->selectRow(rows - 1);
            }
            setExportButtonsHidden(false);
        });
    };
    mReporter.setHooks(std::move(hooks));
    // The reporter gets the same lock that refreshSelection tries to take.
    mReporter.setTotalLock(&mTotalsLock);
}

void AppController::start()
{
    setExportButtonsHidden(true);
    connect(&PreferencesHub::instance(), &PreferencesHub::changed, this,
            &AppController::reloadPrefs);
    logRunningInfo();
    if (!prefsWinCtrl) {
        // Has to come before the settings are read below: creating the preferences dialog also
        // loads the stored values into mPrefs.
        createExportControllers();
    }
    if (mPrefs.logEnabled()) {
        HistoryLog::createLogFile();
    }
    showStatus(tr("Drop files above"));
    createOutputFolder();
    if (mWindow) {
        mWindow->show();
        mWindow->raise();
        mWindow->activateWindow();
        mWindow->setMouseTracking(true);
    }
    HistoryLog::addToLog(HistoryLog::applicationStartedRecord(QDateTime::currentDateTime()),
                         HistoryLog::logFileName());
    // No stored date means a first start, so the default layout replaces whatever the widgets
    // have. With 1000 pixels in total the panes get 450 and 550; with 400 the second gets 0, as
    // max keeps it from going negative.
    if (!lastUpdateCheck()) {
        picture->setSlitPosition(kFirstStartSlit);
        const QList<int> sizes = mSplitView->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        mSplitView->setSizes({kFirstStartDivider, std::max(0, total - kFirstStartDivider)});
        picture->requestUpdateImage();
    }
}

void AppController::createOutputFolder()
{
    const QString stored = mPrefs.outputPath();
    if (stored.isNull()) {
        systemLog(QStringLiteral("output to: %1").arg(stored));
        return;
    }
    const QString expanded = Paths::expandTilde(stored);
    QString reason;
    // A failure is only logged, so start carries on without the folder.
    if (!Paths::makeFolders(expanded, &reason)) {
        systemLog(QStringLiteral("createDirectoryAtPath %1, error :%2").arg(expanded, reason));
        return;
    }
    systemLog(QStringLiteral("output to: %1").arg(stored));
}

std::optional<QDateTime> AppController::lastUpdateCheck()
{
    const QVariant stored = mStore.value(kLastUpdateKey);
    if (!stored.isValid()) {
        // The stored value is the time of the next check, not of the last one: with an interval of
        // 86400 seconds it is this time tomorrow. The sync below writes it out at once, so the
        // next start no longer counts as the first even if this run ends without saveOnQuit.
        const QDateTime next = QDateTime::currentDateTime().addSecs(mUpdateCheckInterval);
        mStore.setValue(kLastUpdateKey, next);
        mStore.sync();
        systemLog(QStringLiteral("\nNext update check at: %1\n").arg(HistoryLog::dateText(next)));
        return std::nullopt;
    }
    // Stored dates may come back as text after a restart.
    QDateTime date = stored.toDateTime();
    if (!date.isValid()) {
        date = QDateTime::fromString(stored.toString(), Qt::ISODate);
    }
    // The date may still be invalid if the stored text is not an ISO date. start only asks whether
    // there is a value, so such an entry counts as a later start.
    return date;
}

void AppController::logRunningInfo()
{
    const QString version = QCoreApplication::applicationVersion();
    const QString versionText = QStringLiteral("Version: %1").arg(version);
    if (!aboutWindow) {
        // Created here during start and reused by showAbout, which makes its own only if there is
        // none.
        aboutWindow = new AboutWindow(mWindow);
    }
    aboutWindow->setVersion(version);
    // The platform's name stands where the original line named its system.
    systemLog(QStringLiteral("\n%1 %2 on %3")
                  .arg(QCoreApplication::applicationName().toLower(), versionText,
                       QSysInfo::prettyProductName()));
}

void AppController::reloadPrefs()
{
    mPrefs.load();
    systemLog(QStringLiteral("reloadPrefs %1").arg(mPrefs.description()));
}

void AppController::saveOnQuit()
{
    // Comes first so that no change signal can make reloadPrefs load the old values over the new
    // total before it is saved.
    disconnect(&PreferencesHub::instance(), nullptr, this, nullptr);
    // Adds this run's savings to the stored total: 5000 stored and 300 new give 5300. Nothing here
    // resets mTotals, so call this once per run.
    mPrefs.setTotalSaved(mPrefs.totalSaved() + mTotals.batchTotalsSaved());
    mPrefs.save();
    if (picture) {
        mStore.setValue(kSlitLocationKey, static_cast<qlonglong>(picture->slitPosition()));
    }
    mStore.sync();
    HistoryLog::addToLog(HistoryLog::applicationQuitRecord(QDateTime::currentDateTime()),
                         HistoryLog::logFileName());
}

void AppController::appendBatchRows(const FileEntryList& items)
{
    // The model is built on mFiles, so rows added before attachWindow are in the list it gets.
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

void AppController::showStatus(const QString& text)
{
    if (mStatus) {
        // Plain text keeps a "<" in the message from being read as markup.
        mStatus->setTextFormat(Qt::PlainText);
        mStatus->setText(text);
        mStatus->repaint();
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
    setExportButtonsHidden(selectedRow() == nullptr);
    refreshSelection();
}

void AppController::refreshSelection()
{
    const FileEntryPtr row = selectedRow();
    if (!row) {
        clearSelectionViews();
        return;
    }
    // Does not wait for the lock, so the interface never stalls here; when it is taken, the views
    // keep what they show.
    std::unique_lock lock(mTotalsLock, std::try_to_lock);
    if (!lock.owns_lock()) {
        systemLog(QStringLiteral("try failed"));
        return;
    }
    showSelection(row->text(FileEntryKey::path), row->contains(FileEntryKey::optimized)
                                                     ? row->text(FileEntryKey::optimized)
                                                     : QString());
}

void AppController::clearSelectionViews()
{
    // Must come first: it raises the generation, so a loader still at work for the old row becomes
    // outdated and does not publish its result after the views are emptied below.
    showSelection(QString(), QString());
    picture->setImage(QImage());
    infoView->setMetadata(std::nullopt);
    infoView->update();
    picture->setBeforeImage(QImage());
    picture->setAfterImage(QImage());
    picture->setBeforeSize(QString());
    picture->setAfterSize(QString());
    picture->updateImage();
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

void AppController::showSelection(const QString& source, const QString& optimized)
{
    // Each call makes all earlier loaders outdated. If row A gets 7 and row B gets 8, the loader
    // of A finds 8 at its next check and stops.
    const quint64 generation = ++mLoadGeneration;
    {
        std::lock_guard lock(mLoadersLock);
        // Counted before the thread starts, so waitForLoaders cannot see zero while a loader is
        // about to run.
        ++mLoadersRunning;
    }
    QThread* loader = QThread::create([this, source, optimized, generation] {
        loadSelection(source, optimized, generation);
        std::lock_guard lock(mLoadersLock);
        --mLoadersRunning;
        // Notified under the lock, so a waiter cannot return from waitForLoaders before this call
        // is done.
        mLoadersDone.notify_all();
    });
    loader->setObjectName(QStringLiteral("com.app.imageload"));
    // Nobody keeps a pointer to the thread; it deletes itself once it has finished.
    connect(loader, &QThread::finished, loader, &QObject::deleteLater);
    loader->start();
}

void AppController::loadSelection(const QString& source, const QString& optimized,
                                  quint64 generation)
{
    // A newer selection supersedes this one: it renders nothing more and
    // publishes nothing, so the last selection is what the views show.
    auto current = [this, generation] {
        return mLoadGeneration.load() == generation;
    };
    {
        std::lock_guard lock(mRenderLock);
        // Checked only after the lock is held, because waiting for another render can take long
        // enough for a newer selection to arrive. One render at a time also means that the newest
        // loader renders last.
        if (!current()) {
            return;
        }
        if (!source.isEmpty()) {
            renderSource(source);
        } else {
            // The selection was cleared. A loader that was still rendering
            // then has published its picture and metadata by now (it held this
            // lock): take them away again.
            if (picture) {
                picture->setBeforeImage(QImage());
            }
            if (infoView) {
                infoView->setMetadata(std::nullopt);
            }
        }
    }
    // The view composes both halves from the rectangles of the "before"
    // picture, which is a preview of at most kPreviewEdge pixels: the "after"
    // picture must be reduced the same way to line up with it.
    const QImage after =
        optimized.isEmpty() ? QImage() : SourceRenderer::previewOf(decodeOptimized(optimized));
    const QString beforeSize = source.isEmpty() ? QString() : fileSizeText(source);
    const QString afterSize = optimized.isEmpty() ? QString() : fileSizeText(optimized);
    // The check and the three setters below form one step. Without the lock, two loaders could
    // interleave and leave the sizes of one photo beside the picture of another.
    std::lock_guard publish(mPublishLock);
    if (!current() || !picture) {
        return;
    }
    picture->setBeforeSize(beforeSize);
    picture->setAfterSize(afterSize);
    picture->setAfterImage(after);
    QPointer<PictureCompareView> view = picture;
    QPointer<PictureInfoView> info = infoView;
    MainThreadCall::post(this, [view, info] {
        if (info) {
            info->update();
        }
        if (view) {
            view->updateImage();
        }
    });
}

void AppController::waitForLoaders()
{
    std::unique_lock lock(mLoadersLock);
    // Loaders use this controller, so it must not be destroyed before the count is zero. Nothing
    // is cancelled: outdated loaders leave at their next check, the others finish their work.
    mLoadersDone.wait(lock, [this] { return mLoadersRunning == 0; });
}

// The open dialog's types name a kind of file; a desktop's file dialog may
// match patterns case-sensitively, and .jpeg and .tiff are the same kinds.
QStringList AppController::openDialogPatterns()
{
    QStringList patterns;
    for (const QString& type : kOpenTypes) {
        // "NEF" gives *.nef and *.NEF; "JPG" gives six patterns, for jpg, jpeg and jpe in both
        // cases. Mixed spellings such as .Jpg are not listed.
        QStringList spellings{type.toLower()};
        if (spellings[0] == QLatin1String("jpg")) {
            spellings << QStringLiteral("jpeg") << QStringLiteral("jpe");
        } else if (spellings[0] == QLatin1String("tif")) {
            spellings << QStringLiteral("tiff");
        }
        for (const QString& spelling : spellings) {
            patterns << QStringLiteral("*.") + spelling
                     << QStringLiteral("*.") + spelling.toUpper();
        }
    }
    return patterns;
}

void AppController::showOpenDialog()
{
    const QStringList files = QFileDialog::getOpenFileNames(
        mWindow, tr("Select image:"), QDir::homePath(),
        tr("Images (%1)").arg(openDialogPatterns().join(QLatin1Char(' '))), nullptr,
        QFileDialog::ReadOnly); // no new folders from this dialog
    // The list is empty when the user cancels the dialog.
    if (!files.isEmpty()) {
        openFiles(files);
    }
}

void AppController::showAbout()
{
    if (!aboutWindow) {
        aboutWindow = new AboutWindow(mWindow);
        aboutWindow->setVersion(QCoreApplication::applicationVersion());
    }
    aboutWindow->showCentered();
}

void AppController::checkForUpdates()
{
    // Compares no versions and leaves the stored check date alone; it just opens the page in the
    // desktop's browser.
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
    // Connected before open(), so the signal is not missed even if it is sent during that call.
    connect(link, &ManualLink::opened, link, &QObject::deleteLater);
    link->open();
}

void AppController::toggleBackground()
{
    // The view holds the setting and the controller keeps no copy, so the new value is worked out
    // from what the view reports.
    infoView->setUseLightBackground(!infoView->useLightBackground());
    infoView->update();
}

void AppController::toggleLogMetadata()
{
    infoView->setLogMetadata(!infoView->logMetadata());
    infoView->update();
}

} // namespace kalvio
