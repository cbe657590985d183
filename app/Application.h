// SPDX-License-Identifier: GPL-3.0-or-later
// The window's program put together: the settings, the rows, the totals and
// the parts that do the work (batches, the selection's views, the rows'
// commands, the exports, the menus, start and quit), each of its own, and
// the connections between them and the window. Nothing here decides
// anything; the parts do.
//
// Threads: main thread.
#pragma once

#include "platform/FilePath.h"

#include "app/BatchController.h"
#include "app/CompletionReporter.h"
#include "app/ExportActions.h"
#include "app/FileTableModel.h"
#include "app/MainWindow.h"
#include "app/MenuCommands.h"
#include "app/RowCommands.h"
#include "app/SelectionController.h"
#include "app/SessionController.h"
#include "app/StatusLine.h"
#include "pipeline/SavingsTotals.h"
#include "prefs/Preferences.h"
#include "views/PictureCompareView.h"
#include "views/PictureInfoView.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

namespace kalvio
{

class FileManagerReveal;
class Notifier;
class SettingsStore;

class Application : public QObject
{
    Q_OBJECT
public:
    // The three services must outlive the application.
    Application(SettingsStore& store, Notifier& notifier, FileManagerReveal& reveal,
                QObject* parent = nullptr);
    // A running batch is stopped and waited for first.
    ~Application() override;

    // The views a window lays out (made here, since the parts drive them).
    PictureCompareView* compareView() const { return mPicture; }
    PictureInfoView* infoView() const { return mInfoView; }
    // Connects the window made with compareView() and infoView(); without
    // one, everything works unseen (the tests' batches).
    void attachWindow(MainWindow& window);
    // The start-up steps; shows the window.
    void start();
    void saveOnQuit() { mSession.saveOnQuit(); }
    void openFiles(const PathList& paths) { mBatches.openFiles(paths); }
    // Whether the window may close now. While a batch runs the user is asked
    // first; "stop and quit" stops it (and drops the drops still waiting),
    // and the program quits once what finished is recorded.
    bool mayQuit();
    // The question, replaceable by tests: true for stop and quit.
    void setQuitQuestion(std::function<bool()> ask) { mAskStopAndQuit = std::move(ask); }

    Preferences& preferences() { return mPrefs; }
    SavingsTotals& totals() { return mTotals; }
    FileTableModel& rows() { return mModel; }
    BatchController& batches() { return mBatches; }
    SelectionController& selection() { return mSelection; }
    RowCommands& rowCommands() { return mRowCommands; }
    ExportActions& exports() { return mExports; }
    StatusLine& statusLine() { return mStatus; }

private:
    void connectParts();
    static bool askStopAndQuit(QWidget* parent);

    Preferences mPrefs;
    SavingsTotals mTotals;
    CompletionReporter mReporter;
    FileTableModel mModel;
    StatusLine mStatus;
    // Owned here until a window lays them out.
    QPointer<PictureCompareView> mPicture;
    QPointer<PictureInfoView> mInfoView;
    QPointer<MainWindow> mWindow;
    SessionController mSession;
    MenuCommands mMenus;
    SelectionController mSelection;
    RowCommands mRowCommands;
    ExportActions mExports;
    std::function<bool()> mAskStopAndQuit;
    bool mQuitting = false;
    // Declared last: destroyed first, so no batch outlives what it uses.
    BatchController mBatches;
};

} // namespace kalvio
