// The window half of the controller: start-up, quit, selection, actions.
#include "AboutWindow.h"
#include "FileManagerReveal.h"
#include "HeifConverter.h"
#include "KalvioAppDelegate.h"
#include "KalvioLinks.h"
#include "KalvioPrefsHub.h"
#include "KalvioTableViewDataSource.h"
#include "KvFileTableView.h"
#include "MainThreadCall.h"
#include "MainWindow.h"
#include "ManualLink.h"
#include "Paths.h"
#include "PrefsWinCtrl.h"
#include "QtWorkerUi.h"
#include "SettingsStore.h"
#include "SourceRenderer.h"
#include "StatusTexts.h"
#include "SystemLog.h"
#include "kvLogging.h"
#include "kvPictureCompareView.h"
#include "kvPictureInfoView.h"

#include "ColorConverter.h"
#include "ImageSource.h"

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

namespace
{

const QString kSlitLocationKey = QStringLiteral("slitlocation");
const QString kLastUpdateKey = QStringLiteral("LastUpdate");
const QUrl kReleasesPage(QStringLiteral("https://kalvio.app/releases"));
const QUrl kSupportPage(QStringLiteral("https://kalvio.app/support"));
constexpr int kFirstStartSlit = 50;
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
        return {};
    }
    const QVariantMap properties = source->properties();
    return SourceRenderer::upright(kalvio::ColorConverter::toSrgb(std::move(decoded), &error),
                                   SourceRenderer::orientation(&properties));
}

} // namespace

void KalvioAppDelegate::awakeFromNib(MainWindow* window)
{
    mWindow = window;
    picture = window->picture();
    infoView = window->infoView();
    mFileTable = window->fileTable();
    mStatus = window->status();
    mZipButton = window->zipButton();
    mHEIFButton = window->heifButton();
    mSplitView = window->splitView();

    mFilelistControlValue = new KalvioTableViewDataSource(mFiles, this);
    mFilelistControlValue->setOpenFiles(
        [this](const QStringList& paths) { applicationOpenFiles(paths); });
    window->fileTable()->setDataSource(mFilelistControlValue);
    connect(mFileTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableViewSelectionDidChange(); });
    connect(window->fileTable(), &KvFileTableView::rowDoubleClicked, this,
            [this](int row) { tblDoubleClick(row); });
    mPrefs.setColumnMover(KalvioTableViewDataSource::columnMover(*mFileTable->horizontalHeader()));

    mQtWorkerUi = std::make_unique<QtWorkerUi>(*this);
    setWorkerUi(mQtWorkerUi.get());
    connectRenderReceivers();
    setupCompletionHooks();

    bool ok = false;
    const qlonglong stored = mStore.value(kSlitLocationKey).toLongLong(&ok);
    picture->setSlitlocation(ok ? stored : kFirstStartSlit);
    if (picture->slitlocation() < 0 || picture->slitlocation() > 100) {
        picture->setSlitlocation(kFirstStartSlit);
    }
    picture->requestUpdateImage();
}

void KalvioAppDelegate::connectRenderReceivers()
{
    // Both views take these from any thread and draw on the main thread.
    QPointer<kvPictureCompareView> view = picture;
    QPointer<kvPictureInfoView> info = infoView;
    setRenderReceivers(
        [view](const QImage& image) {
            if (view) {
                view->setImgLeft(image);
            }
        },
        [info](const QVariantMap& metadata) {
            if (info) {
                info->setMMetadata(metadata);
            }
        });
}

void KalvioAppDelegate::setupCompletionHooks()
{
    CompletionReporter::Hooks hooks;
    hooks.showStatus = [this](const QString& html) {
        MainThreadCall::post(this, [this, html] {
            if (mStatus) {
                mStatus->setTextFormat(Qt::RichText);
                mStatus->setText(html);
            }
        });
    };
    hooks.selectLastRowAndShowButtons = [this] {
        MainThreadCall::post(this, [this] {
            const int rows = mFilelistControlValue->rowCount();
            if (rows > 0) {
                mFileTable->selectRow(rows - 1);
            }
            setExportButtonsHidden(false);
        });
    };
    mReporter.setHooks(std::move(hooks));
    mReporter.setTotalLock(&totalLock);
}

void KalvioAppDelegate::applicationDidFinishLaunching()
{
    setExportButtonsHidden(true);
    connect(&KalvioPrefsHub::instance(), &KalvioPrefsHub::kalvioPrefsChanged, this,
            &KalvioAppDelegate::reloadPrefs);
    ouputRunningInfo();
    if (!prefsWinCtrl) {
        createExportControllers();
    }
    if (mPrefs.mLogEnable()) {
        kvLogging::createLogFile();
    }
    updateStatusOnMain(tr("Drop files above"));
    createOutputFolder();
    if (mWindow) {
        mWindow->show();
        mWindow->raise();
        mWindow->activateWindow();
        mWindow->setMouseTracking(true);
    }
    kvLogging::addToLog(kvLogging::applicationStartedRecord(QDateTime::currentDateTime()),
                        kvLogging::logFileName());
    if (!doCheckNow()) {
        picture->setSlitlocation(kFirstStartSlit);
        const QList<int> sizes = mSplitView->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        mSplitView->setSizes({kFirstStartDivider, std::max(0, total - kFirstStartDivider)});
        picture->requestUpdateImage();
    }
}

void KalvioAppDelegate::createOutputFolder()
{
    const QString stored = mPrefs.mOutputPath();
    if (stored.isNull()) {
        systemLog(QStringLiteral("output to: %1").arg(stored));
        return;
    }
    const QString expanded = Paths::expandTilde(stored);
    QString reason;
    if (!Paths::makeFolders(expanded, &reason)) {
        systemLog(QStringLiteral("createDirectoryAtPath %1, error :%2").arg(expanded, reason));
        return;
    }
    systemLog(QStringLiteral("output to: %1").arg(stored));
}

std::optional<QDateTime> KalvioAppDelegate::doCheckNow()
{
    const QVariant stored = mStore.value(kLastUpdateKey);
    if (!stored.isValid()) {
        const QDateTime next = QDateTime::currentDateTime().addSecs(UpdateCheckInterval);
        mStore.setValue(kLastUpdateKey, next);
        mStore.sync();
        systemLog(QStringLiteral("\nNext update check at: %1\n").arg(kvLogging::dateText(next)));
        return std::nullopt;
    }
    // Stored dates may come back as text after a restart.
    QDateTime date = stored.toDateTime();
    if (!date.isValid()) {
        date = QDateTime::fromString(stored.toString(), Qt::ISODate);
    }
    return date;
}

void KalvioAppDelegate::ouputRunningInfo()
{
    const QString version = QCoreApplication::applicationVersion();
    const QString versionText = QStringLiteral("Version: %1").arg(version);
    if (!aboutWindow) {
        aboutWindow = new AboutWindow(mWindow);
    }
    aboutWindow->setVersion(version);
    // The platform's name stands where the original line named its system.
    systemLog(QStringLiteral("\n%1 %2 on %3")
                  .arg(QCoreApplication::applicationName().toLower(), versionText,
                       QSysInfo::prettyProductName()));
}

void KalvioAppDelegate::reloadPrefs()
{
    mPrefs.loadPrefs();
    systemLog(QStringLiteral("reloadPrefs %1").arg(mPrefs.description()));
}

void KalvioAppDelegate::applicationWillTerminate()
{
    disconnect(&KalvioPrefsHub::instance(), nullptr, this, nullptr);
    mPrefs.setMTotalSaved(mPrefs.mTotalSaved() + mTotals.batchTotalsSaved());
    mPrefs.savePrefs();
    if (picture) {
        mStore.setValue(kSlitLocationKey, static_cast<qlonglong>(picture->slitlocation()));
    }
    mStore.sync();
    kvLogging::addToLog(kvLogging::applicationQuitRecord(QDateTime::currentDateTime()),
                        kvLogging::logFileName());
}

void KalvioAppDelegate::setupUIForWorker(const FileEntryList& items)
{
    if (mFilelistControlValue) {
        mFilelistControlValue->appendRows(items);
    } else {
        mFiles.append(items);
    }
}

void KalvioAppDelegate::cleanupUIForWorker()
{
    if (mFilelistControlValue) {
        mFilelistControlValue->reload();
    }
}

void KalvioAppDelegate::updateStatusOnMain(const QString& text)
{
    if (mStatus) {
        mStatus->setTextFormat(Qt::PlainText);
        mStatus->setText(text);
        mStatus->repaint();
    }
}

void KalvioAppDelegate::setExportButtonsHidden(bool hidden)
{
    if (mZipButton && mHEIFButton) {
        mZipButton->setVisible(!hidden);
        mHEIFButton->setVisible(!hidden);
    }
}

void KalvioAppDelegate::rowChanged(const FileEntryPtr& row)
{
    if (mFilelistControlValue) {
        mFilelistControlValue->rowChanged(row);
    }
}

FileEntryPtr KalvioAppDelegate::selectedRow() const
{
    if (!mFileTable || !mFileTable->selectionModel()) {
        return nullptr;
    }
    const QModelIndexList rows = mFileTable->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : mFilelistControlValue->rowAt(rows.last().row());
}

void KalvioAppDelegate::tableViewSelectionDidChange()
{
    setExportButtonsHidden(selectedRow() == nullptr);
    forceSelectionUpdate();
}

void KalvioAppDelegate::forceSelectionUpdate()
{
    const FileEntryPtr row = selectedRow();
    if (!row) {
        clearSelectionViews();
        return;
    }
    std::unique_lock lock(totalLock, std::try_to_lock);
    if (!lock.owns_lock()) {
        systemLog(QStringLiteral("try failed"));
        return;
    }
    setImageMetaData(row->text(FileEntryKey::path), row->contains(FileEntryKey::optimized)
                                                        ? row->text(FileEntryKey::optimized)
                                                        : QString());
}

void KalvioAppDelegate::clearSelectionViews()
{
    setImageMetaData(QString(), QString());
    picture->setImage(QImage());
    infoView->setMMetadata(std::nullopt);
    infoView->update();
    picture->setImgLeft(QImage());
    picture->setImgRight(QImage());
    picture->setBeforeSize(QString());
    picture->setAfterSize(QString());
    picture->updateImage();
}

void KalvioAppDelegate::tblDoubleClick(int row)
{
    systemLog(QStringLiteral("Row num is called:%1").arg(row));
    if (row < 0 || !mFilelistControlValue) {
        return;
    }
    if (const FileEntryPtr entry = mFilelistControlValue->rowAt(row)) {
        mReveal.reveal({entry->text(FileEntryKey::path)});
    }
}

void KalvioAppDelegate::setImageMetaData(const QString& source, const QString& optimized)
{
    const quint64 generation = ++mLoadGeneration;
    {
        std::lock_guard lock(mLoadersLock);
        ++mLoadersRunning;
    }
    QThread* loader = QThread::create([this, source, optimized, generation] {
        loadSelection(source, optimized, generation);
        std::lock_guard lock(mLoadersLock);
        --mLoadersRunning;
        mLoadersDone.notify_all();
    });
    loader->setObjectName(QStringLiteral("com.app.imageload"));
    connect(loader, &QThread::finished, loader, &QObject::deleteLater);
    loader->start();
}

void KalvioAppDelegate::loadSelection(const QString& source, const QString& optimized,
                                      quint64 generation)
{
    // A newer selection supersedes this one: it renders nothing more and
    // publishes nothing, so the last selection is what the views show.
    auto current = [this, generation] {
        return mLoadGeneration.load() == generation;
    };
    {
        std::lock_guard lock(mLeftUpdateLock);
        if (!current()) {
            return;
        }
        if (!source.isEmpty()) {
            createBitmapForLeftImage(source);
        } else {
            // The selection was cleared. A loader that was still rendering
            // then has published its picture and metadata by now (it held this
            // lock): take them away again.
            if (picture) {
                picture->setImgLeft(QImage());
            }
            if (infoView) {
                infoView->setMMetadata(std::nullopt);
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
    std::lock_guard publish(mPublishLock);
    if (!current() || !picture) {
        return;
    }
    picture->setBeforeSize(beforeSize);
    picture->setAfterSize(afterSize);
    picture->setImgRight(after);
    QPointer<kvPictureCompareView> view = picture;
    QPointer<kvPictureInfoView> info = infoView;
    MainThreadCall::post(this, [view, info] {
        if (info) {
            info->update();
        }
        if (view) {
            view->updateImage();
        }
    });
}

void KalvioAppDelegate::waitForLoaders()
{
    std::unique_lock lock(mLoadersLock);
    mLoadersDone.wait(lock, [this] { return mLoadersRunning == 0; });
}

// The open dialog's types name a kind of file; a desktop's file dialog may
// match patterns case-sensitively, and .jpeg and .tiff are the same kinds.
QStringList KalvioAppDelegate::openDialogPatterns()
{
    QStringList patterns;
    for (const QString& type : kOpenTypes) {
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

void KalvioAppDelegate::selectFile()
{
    const QStringList files = QFileDialog::getOpenFileNames(
        mWindow, tr("Select image:"), QDir::homePath(),
        tr("Images (%1)").arg(openDialogPatterns().join(QLatin1Char(' '))), nullptr,
        QFileDialog::ReadOnly); // no new folders from this dialog
    if (!files.isEmpty()) {
        applicationOpenFiles(files);
    }
}

void KalvioAppDelegate::orderFrontStandardAboutPanel()
{
    if (!aboutWindow) {
        aboutWindow = new AboutWindow(mWindow);
        aboutWindow->setVersion(QCoreApplication::applicationVersion());
    }
    aboutWindow->showCentered();
}

void KalvioAppDelegate::checkforUpdates()
{
    QDesktopServices::openUrl(kReleasesPage);
}

void KalvioAppDelegate::supportFrom()
{
    QDesktopServices::openUrl(kSupportPage);
}

void KalvioAppDelegate::showManual()
{
    // One link per request: it asks the site in the background, opens one
    // page and goes.
    auto* link =
        new ManualLink(QUrl(KalvioLinks::manual),
                       ManualLink::localManual(QCoreApplication::applicationDirPath()), this);
    connect(link, &ManualLink::opened, link, &QObject::deleteLater);
    link->open();
}

void KalvioAppDelegate::toogleBackground()
{
    infoView->setUseLightBackground(!infoView->useLightBackground());
    infoView->update();
}

void KalvioAppDelegate::toogleLogMetaData()
{
    infoView->setLogMetaData(!infoView->logMetaData());
    infoView->update();
}
