// The application's controller: owns the locks, the settings, the file list
// and the totals, renders sources for every caller, and starts one batch
// worker per drop. The window, the command-line tool and the tests each
// attach their own WorkerUi.
//
// Threads: applicationOpenFiles, the window half (start-up, quit, selection,
// actions) and the setters run on the main thread. createBitmapForLeftImage
// runs on the caller's thread under the controller's monitor. optimizeWorker
// runs on a worker thread of its own; setImageMetaData's work runs on a
// loader thread of its own per call.
#pragma once

#include "CompletionReporter.h"
#include "FileList.h"
#include "KalvioPrefs.h"
#include "SavingsTotals.h"
#include "SourceRenderer.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class AboutWindow;
class FileManagerReveal;
class HeifConverter;
class PrefsWinCtrl;
class KalvioTableViewDataSource;
class MainWindow;
class QLabel;
class QPushButton;
class QSplitter;
class QTableView;
class QtWorkerUi;
class kvPictureCompareView;
class kvPictureInfoView;
class Notifier;
class SettingsStore;
class WorkerUi;

class KalvioAppDelegate : public QObject
{
    Q_OBJECT
public:
    // The three services must outlive the controller.
    KalvioAppDelegate(SettingsStore& store, Notifier& notifier, FileManagerReveal& reveal,
                      QObject* parent = nullptr);
    ~KalvioAppDelegate() override;

    // --- the window half (main thread) ---

    // Takes the window's controls as the controller's references and sets up
    // what the layout would: drop targets, the stored slit, the table model.
    void awakeFromNib(MainWindow* window);
    void applicationDidFinishLaunching();
    void applicationWillTerminate();
    // The stored "LastUpdate", or none on the first start (after storing one).
    std::optional<QDateTime> doCheckNow();
    void ouputRunningInfo();
    void reloadPrefs();
    void tableViewSelectionDidChange();
    void forceSelectionUpdate();
    void tblDoubleClick(int row);
    // Loads the source (rendered upright) and the optimized file into the two
    // views on a loader thread; empty paths mean none. Returns at once.
    void setImageMetaData(const QString& source, const QString& optimized);
    // The worker's hand-offs, run on the main thread (see WorkerUi).
    void setupUIForWorker(const FileEntryList& items);
    void cleanupUIForWorker();
    void updateStatusOnMain(const QString& text);
    void setExportButtonsHidden(bool hidden);
    void rowChanged(const FileEntryPtr& row);

    KalvioTableViewDataSource* mFilelistControl() const { return mFilelistControlValue; }
    // Every loader thread started by setImageMetaData has finished (tests).
    void waitForLoaders();

public slots:
    void selectFile();
    void showPrefs();
    void orderFrontStandardAboutPanel();
    void checkforUpdates();
    void supportFrom();
    void showManual();
    void toogleBackground();
    void toogleLogMetaData();
    void zipSelectedFile();
    void HeifSelectedFile();
    void showOutputFolder();

public:
    void setWorkerUi(WorkerUi* ui) { mWorkerUi = ui; }
    // Where a render's "before" picture and metadata go (the two views).
    // Called on the rendering thread; the receivers must be thread-safe.
    void setRenderReceivers(std::function<void(const QImage&)> imgLeft,
                            std::function<void(const QVariantMap&)> metadata);

    // Decodes `path` and draws it upright; publishes the metadata, rectOutput
    // and the compare view's "before" picture. The bitmap is null when the
    // file could not be opened, decoded or drawn.
    RenderResult createBitmapForLeftImage(const QString& path);

    // The batch worker's body (see OptimizeWorker).
    void optimizeWorker(const QStringList& paths);
    // Starts optimizeWorker on a new thread and returns at once.
    void applicationOpenFiles(const QStringList& paths);
    // Blocks until no worker thread runs (tests and the command-line tool).
    void waitForWorkers();
    bool workersRunning() const;

    KalvioPrefs& thePrefs() { return mPrefs; }
    FileList& mFileList() { return mFiles; }
    SavingsTotals& totals() { return mTotals; }
    CompletionReporter& reporter() { return mReporter; }
    std::mutex& threadBGLock() { return mThreadBGLock; }
    std::mutex& leftUpdateLock() { return mLeftUpdateLock; }
    QVariantMap mMetadata() const;
    QRectF rectOutput() const;
    // Empties both views, as when no row is selected.
    void clearSelectionViews();
    // The open dialog's name patterns: each type in both cases, with the
    // other spellings of its extension.
    static QStringList openDialogPatterns();

private:
    void connectRenderReceivers();
    void createExportControllers();
    void setupCompletionHooks();
    void createOutputFolder();
    void selectedRowChanged(int row);
    FileEntryPtr selectedRow() const;
    void loadSelection(const QString& source, const QString& optimized, quint64 generation);

    SettingsStore& mStore;
    KalvioPrefs mPrefs;
    FileList mFiles;
    SavingsTotals mTotals;
    CompletionReporter mReporter;
    FileManagerReveal& mReveal;
    WorkerUi* mWorkerUi = nullptr;

    std::mutex mThreadBGLock;
    std::mutex mLeftUpdateLock;
    std::recursive_mutex mMonitor; // the renderer's section on the controller
    mutable std::mutex mFieldsLock;
    QVariantMap mMetadataValue;
    QRectF mRectOutput;
    std::function<void(const QImage&)> mImgLeftReceiver;
    std::function<void(const QVariantMap&)> mMetadataReceiver;

    // The window's controls: references the controller does not own.
    QPointer<MainWindow> mWindow;
    QPointer<kvPictureCompareView> picture;
    QPointer<kvPictureInfoView> infoView;
    QPointer<QTableView> mFileTable;
    QPointer<QLabel> mStatus;
    QPointer<QPushButton> mZipButton;
    QPointer<QPushButton> mHEIFButton;
    QPointer<QSplitter> mSplitView;
    KalvioTableViewDataSource* mFilelistControlValue = nullptr;
    std::unique_ptr<QtWorkerUi> mQtWorkerUi;
    QPointer<AboutWindow> aboutWindow;
    QPointer<PrefsWinCtrl> prefsWinCtrl;
    HeifConverter* mHeifConverter = nullptr;
    // Guards the reading of the totals for the selection refresh, which only
    // tries it, so the main thread never waits.
    std::mutex totalLock;
    qint64 UpdateCheckInterval = 0;

    std::atomic<quint64> mLoadGeneration{0};
    std::mutex mPublishLock;
    mutable std::mutex mLoadersLock;
    std::condition_variable mLoadersDone;
    int mLoadersRunning = 0;

    mutable std::mutex mWorkersLock;
    std::condition_variable mWorkersDone;
    int mWorkersRunning = 0;
};
