// SPDX-License-Identifier: GPL-3.0-or-later
// The application controller: owns the settings, the rows and the totals,
// wires the main window to the parts that do the work (the batch queue, the
// view renderer, the selection loader, the export actions, the state kept
// between starts) and handles start-up, quit and the menu commands.
//
// Threads: everything here runs on the main thread, except the worker's
// hand-offs, which QtWorkerUi queues to it, and the accessors the tests use.
#pragma once

#include "app/BatchQueue.h"
#include "app/CompletionReporter.h"
#include "app/ExportActions.h"
#include "app/SelectionLoader.h"
#include "app/SessionState.h"
#include "app/ViewRenderer.h"
#include "pipeline/FileList.h"
#include "pipeline/SavingsTotals.h"
#include "prefs/Preferences.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>

class QLabel;
class QPushButton;
class QSplitter;
class QMenu;
class QTableView;

namespace kalvio
{

class AboutWindow;
class FileManagerReveal;
class FileTableModel;
class MainWindow;
class Notifier;
class PictureCompareView;
class PictureInfoView;
class PreferencesDialog;
class QtWorkerUi;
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

    // Takes the window's controls and sets up what the layout would: drop
    // targets, the stored slit, the table model, the worker's hand-offs.
    void attachWindow(MainWindow* window);
    // Shows the window and does the start-up steps.
    void start();
    // Stores the settings and the all-time total, this run's savings
    // included; at the end of every batch and at quit.
    void storeSettingsAndTotal();
    // Stores the settings, the totals, the slit position and the window's
    // layout.
    void saveOnQuit();
    // The window's size, place, splitter and column widths as stored,
    // fitted to its screen.
    void restoreWindowLayout();
    void saveWindowLayout();
    void logRunningInfo();
    void reloadPrefs();

    // Starts a batch for `paths` on a worker thread and returns at once.
    void openFiles(const QStringList& paths);
    // A batch on the calling thread (tests).
    void runBatch(const QStringList& paths) { mBatches.runHere(paths); }
    // Blocks until no worker thread runs (tests and the quit path).
    void waitForWorkers() { mBatches.waitForWorkers(); }
    bool workersRunning() const { return mBatches.workersRunning(); }

    // The photo a batch is about to filter, shown only when no row is
    // selected, alone (no "after" half, no sizes of another photo).
    void showProcessedPhoto(const std::optional<QVariantMap>& metadata, const QImage& preview);
    void onSelectionChanged();
    // The row's output when it has one (processed, not failed), else empty.
    QString resultOf(int row) const;
    // What a row offers: open its result, show the result or the source in
    // the file manager, copy the result's path, take it off the list. A new
    // menu the caller owns.
    QMenu* rowMenu(int row);
    void openResult(int row);
    void revealResult(int row);
    void copyResultPath(int row);
    // Takes the selected rows off the list; while a batch runs, only those
    // already done. Files are never touched.
    void removeSelectedRows();
    // Takes every finished row (done or failed) off the list.
    void clearFinishedRows();
    void refreshSelection();
    void revealRow(int row);
    // Loads the source and the optimized file into the two views on a
    // loader thread; empty paths mean none. Returns at once.
    void showSelection(const QString& source, const QString& optimized, bool fullSize = false,
                       const QString& afterNote = QString())
    {
        mSelection.show(source, optimized, fullSize, afterNote);
    }
    // Empties both views, as when no row is selected.
    void clearSelectionViews() { mSelection.clear(); }
    void waitForLoaders() { mSelection.waitForLoaders(); }

    // The worker's hand-offs, run on the main thread (see WorkerUi).
    void appendBatchRows(const FileEntryList& items);
    void reloadRows();
    // Puts back the last status after a selected row's failure was shown.
    void restoreStatus();
    void showStatus(const QString& text);
    // The same for rich text (the batch summary, an export's report).
    void showRichStatus(const QString& html);
    void setExportButtonsHidden(bool hidden);
    // The batch's progress in the status area (total 0 hides it).
    void showProgress(int done, int total, double secondsLeft);
    void rowChanged(const FileEntryPtr& row);
    void setWorkerUi(WorkerUi* ui) { mWorkerUi = ui; }

    FileTableModel* fileTableModel() const { return mFileTableModel; }
    Preferences& preferences() { return mPrefs; }
    FileList& fileList() { return mFiles; }
    SavingsTotals& totals() { return mTotals; }
    CompletionReporter& reporter() { return mReporter; }
    std::mutex& renderLock() { return mSelection.renderLock(); }

public slots:
    // Ends the running batch after the photo in progress (Stop, Escape).
    void stopBatch();
    void showOpenDialog();
    void showOpenFolderDialog();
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

private:
    WorkerContext workerContext(std::mutex& batchLock);
    void connectViews();
    void setupCompletionHooks();
    void createOutputFolder();
    FileEntryPtr selectedRow() const;

    SettingsStore& mStore;
    Preferences mPrefs;
    FileList mFiles;
    SavingsTotals mTotals;
    CompletionReporter mReporter;
    FileManagerReveal& mReveal;
    SessionState mSession;
    ViewRenderer mRenderer;
    SelectionLoader mSelection;
    ExportActions mExports;
    WorkerUi* mWorkerUi = nullptr;
    // Guards the reading of the totals for the selection refresh, which only
    // tries it, so the main thread never waits.
    std::mutex mTotalsLock;
    std::atomic<bool> mStopRequested{false};
    // The status line as the program last set it, for when a selected row's
    // failure has taken its place.
    QString mLastStatus;
    Qt::TextFormat mLastStatusFormat = Qt::PlainText;
    bool mShowingRowFailure = false;

    // The window's controls: references the controller does not own.
    QPointer<MainWindow> mWindow;
    QPointer<PictureCompareView> mPicture;
    QPointer<PictureInfoView> mInfoView;
    QPointer<QTableView> mFileTable;
    QPointer<QLabel> mStatus;
    QPointer<QPushButton> mZipButton;
    QPointer<QPushButton> mHeifButton;
    QPointer<QSplitter> mSplitView;
    FileTableModel* mFileTableModel = nullptr;
    std::unique_ptr<QtWorkerUi> mQtWorkerUi;
    QPointer<AboutWindow> mAboutWindow;
    QPointer<PreferencesDialog> mPreferencesDialog;

    // Declared last: destroyed first, so no worker outlives what it uses.
    BatchQueue mBatches;
};

} // namespace kalvio
