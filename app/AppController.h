// The application's controller: owns the locks, the settings, the file list
// and the totals, renders sources for every caller, and starts one batch
// worker per drop. The window, the command-line tool and the tests each
// attach their own WorkerUi.
//
// Threads: openFiles, the window half (start-up, quit, selection,
// actions) and the setters run on the main thread. renderSource
// runs on the caller's thread under the controller's monitor. optimizeWorker
// runs on a worker thread of its own; showSelection's work runs on a
// loader thread of its own per call.
#pragma once

#include "app/CompletionReporter.h"
#include "pipeline/FileList.h"
#include "pipeline/SavingsTotals.h"
#include "pipeline/SourceRenderer.h"
#include "prefs/Preferences.h"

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

class QLabel;
class QPushButton;
class QSplitter;
class QTableView;

namespace kalvio
{

class QtWorkerUi;
class AboutWindow;
class FileManagerReveal;
class HeifConverter;
class PreferencesDialog;
class FileTableModel;
class MainWindow;
class PictureCompareView;
class PictureInfoView;
class Notifier;
class SettingsStore;
class WorkerUi;

class AppController : public QObject
{
    Q_OBJECT
public:
    // The three services must outlive the controller.
    AppController(SettingsStore& store, Notifier& notifier, FileManagerReveal& reveal,
                  QObject* parent = nullptr);
    ~AppController() override;

    // --- the window half (main thread) ---

    // Takes the window's controls as the controller's references and sets up
    // what the layout would: drop targets, the stored slit, the table model.
    void attachWindow(MainWindow* window);
    void start();
    void saveOnQuit();
    // The stored "LastUpdate", or none on the first start (after storing one).
    std::optional<QDateTime> lastUpdateCheck();
    void logRunningInfo();
    void reloadPrefs();
    void onSelectionChanged();
    void refreshSelection();
    void revealRow(int row);
    // Loads the source (rendered upright) and the optimized file into the two
    // views on a loader thread; empty paths mean none. Returns at once.
    void showSelection(const QString& source, const QString& optimized);
    // The worker's hand-offs, run on the main thread (see WorkerUi).
    void appendBatchRows(const FileEntryList& items);
    void reloadRows();
    void showStatus(const QString& text);
    void setExportButtonsHidden(bool hidden);
    void rowChanged(const FileEntryPtr& row);

    FileTableModel* fileTableModel() const { return mFileTableModel; }
    // Every loader thread started by showSelection has finished (tests).
    void waitForLoaders();

public slots:
    void showOpenDialog();
    void showPreferences();
    void showAbout();
    void checkForUpdates();
    void openSupportPage();
    void showManual();
    void toggleBackground();
    void toggleLogMetadata();
    void zipSelected();
    void convertSelectedToHeif();
    void showOutputFolder();

public:
    void setWorkerUi(WorkerUi* ui) { mWorkerUi = ui; }
    // Where a render's "before" picture and metadata go (the two views).
    // Called on the rendering thread; the receivers must be thread-safe.
    void setRenderReceivers(std::function<void(const QImage&)> beforeImage,
                            std::function<void(const QVariantMap&)> metadata);

    // Decodes `path` and draws it upright; publishes the metadata, renderedRect
    // and the compare view's "before" picture. The bitmap is null when the
    // file could not be opened, decoded or drawn.
    RenderResult renderSource(const QString& path);

    // The batch worker's body (see OptimizeWorker).
    void optimizeWorker(const QStringList& paths);
    // Starts optimizeWorker on a new thread and returns at once.
    void openFiles(const QStringList& paths);
    // Blocks until no worker thread runs (tests and the command-line tool).
    void waitForWorkers();
    bool workersRunning() const;

    Preferences& preferences() { return mPrefs; }
    FileList& fileList() { return mFiles; }
    SavingsTotals& totals() { return mTotals; }
    CompletionReporter& reporter() { return mReporter; }
    std::mutex& batchLock() { return mBatchLock; }
    std::mutex& renderLock() { return mRenderLock; }
    QVariantMap metadata() const;
    QRectF renderedRect() const;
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
    Preferences mPrefs;
    FileList mFiles;
    SavingsTotals mTotals;
    CompletionReporter mReporter;
    FileManagerReveal& mReveal;
    WorkerUi* mWorkerUi = nullptr;

    std::mutex mBatchLock;
    std::mutex mRenderLock;
    std::recursive_mutex mMonitor; // the renderer's section on the controller
    mutable std::mutex mFieldsLock;
    QVariantMap mMetadata;
    QRectF mRenderedRect;
    std::function<void(const QImage&)> mBeforeImageReceiver;
    std::function<void(const QVariantMap&)> mMetadataReceiver;

    // The window's controls: references the controller does not own.
    QPointer<MainWindow> mWindow;
    QPointer<PictureCompareView> picture;
    QPointer<PictureInfoView> infoView;
    QPointer<QTableView> mFileTable;
    QPointer<QLabel> mStatus;
    QPointer<QPushButton> mZipButton;
    QPointer<QPushButton> mHeifButton;
    QPointer<QSplitter> mSplitView;
    FileTableModel* mFileTableModel = nullptr;
    std::unique_ptr<QtWorkerUi> mQtWorkerUi;
    QPointer<AboutWindow> aboutWindow;
    QPointer<PreferencesDialog> prefsWinCtrl;
    HeifConverter* mHeifConverter = nullptr;
    // Guards the reading of the totals for the selection refresh, which only
    // tries it, so the main thread never waits.
    std::mutex mTotalsLock;
    qint64 mUpdateCheckInterval = 0;

    std::atomic<quint64> mLoadGeneration{0};
    std::mutex mPublishLock;
    mutable std::mutex mLoadersLock;
    std::condition_variable mLoadersDone;
    int mLoadersRunning = 0;

    mutable std::mutex mWorkersLock;
    std::condition_variable mWorkersDone;
    int mWorkersRunning = 0;
};

} // namespace kalvio
