// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start and quit: the settings loaded and stored (with this
// run's savings in the all-time total), the history log's start and quit
// records, the output folder made at start, the window's layout and the
// compare view's slit restored and kept between starts.
//
// Threads: main thread.
#pragma once

#include "app/SessionState.h"

#include <QObject>
#include <QPointer>

namespace kalvio
{

class MainWindow;
class PictureCompareView;
class Preferences;
class SavingsTotals;
class SettingsStore;
class StatusLine;

class SessionController : public QObject
{
    Q_OBJECT
public:
    // Everything given must outlive the controller.
    SessionController(SettingsStore& store, Preferences& prefs, const SavingsTotals& totals,
                      PictureCompareView& picture, StatusLine& status, QObject* parent = nullptr);

    void setWindow(MainWindow* window) { mWindow = window; }
    // The stored slit on the compare view; called once the view is laid out.
    void restoreSlit();
    // The start-up steps; shows the window (when there is one).
    void start();
    // Stores the settings and the all-time total, this run's savings
    // included; at the end of every batch and at quit.
    void storeSettingsAndTotal();
    // Stores the settings, the totals, the slit position and the window's
    // layout, and records the quit.
    void saveOnQuit();
    // The settings changed elsewhere (the preferences window): read them again.
    void reloadPrefs();

private:
    void createOutputFolder();
    void logRunningInfo();

    SettingsStore& mStore;
    Preferences& mPrefs;
    const SavingsTotals& mTotals;
    QPointer<PictureCompareView> mPicture;
    StatusLine& mStatus;
    SessionState mSession;
    QPointer<MainWindow> mWindow;
};

} // namespace kalvio
