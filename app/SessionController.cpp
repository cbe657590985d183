// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SessionController.h"

#include "app/MainWindow.h"
#include "app/StatusLine.h"
#include "pipeline/OutputFolder.h"
#include "pipeline/SavingsTotals.h"
#include "platform/FilePath.h"
#include "platform/Paths.h"
#include "platform/SettingsStore.h"
#include "platform/SystemLog.h"
#include "prefs/HistoryLog.h"
#include "prefs/Preferences.h"
#include "prefs/PreferencesHub.h"
#include "views/PictureCompareView.h"

#include <QCoreApplication>
#include <QSysInfo>

namespace kalvio
{

// Runs the program's start and quit around one Preferences object and the settings store. start()
// connects to the preferences hub, so a change announced there goes through reloadPrefs(). Until
// quit, the total in memory stays the one read at start, and this run's savings from mTotals are
// added to it only while storing. saveOnQuit() leaves the sum in memory, so it must run once and
// come last: a later store would add the savings again.
SessionController::SessionController(SettingsStore& store, Preferences& prefs,
                                     const SavingsTotals& totals, PictureCompareView& picture,
                                     StatusLine& status, QObject* parent)
    : QObject(parent), mStore(store), mPrefs(prefs), mTotals(totals), mPicture(&picture),
      mStatus(status), mSession(store)
{
}

void SessionController::restoreSlit()
{
    mPicture->setSlitPosition(mSession.slitPosition());
    mPicture->requestUpdateImage();
}

void SessionController::start()
{
    connect(&PreferencesHub::instance(), &PreferencesHub::changed, this,
            &SessionController::reloadPrefs);
    logRunningInfo();
    if (mPrefs.logEnabled()) {
        HistoryLog::createLogFile();
    }
    mStatus.show(tr("Drop files above"));
    createOutputFolder();
    if (mWindow) {
        mWindow->restoreLayout(mSession.windowLayout());
        mWindow->show();
        mWindow->raise();
        mWindow->activateWindow();
        mWindow->setMouseTracking(true);
    }
    HistoryLog::addToLog(HistoryLog::applicationStartedRecord(QDateTime::currentDateTime()),
                         HistoryLog::logFileName());
    // lastUpdateCheck() stores a date when it finds none, so the next start does not come in here.
    // This has to follow restoreLayout(), which would otherwise have the last word on the divider.
    if (!mSession.lastUpdateCheck()) {
        mPicture->setSlitPosition(SessionState::kFirstStartSlit);
        if (mWindow) {
            mWindow->setDividerPosition(SessionState::kFirstStartDivider);
        }
        mPicture->requestUpdateImage();
    }
}

void SessionController::createOutputFolder()
{
    const QString stored = mPrefs.outputPath();
    if (stored.isNull()) {
        systemLog(QStringLiteral("output to: %1").arg(stored));
        return;
    }
    const QString expanded = Paths::expandTilde(stored);
    // A folder that cannot be made is only logged: start() goes on and still shows the window.
    if (const engine::Status ready = prepareOutputFolder(pathFromText(expanded)); !ready) {
        // Both texts go in with one arg() call; with two, a path containing "%2" would take the
        // place meant for the reason.
        systemLog(QStringLiteral("createDirectoryAtPath %1, error :%2")
                      .arg(expanded, QString::fromStdString(ready.error().reason)));
        return;
    }
    systemLog(QStringLiteral("output to: %1").arg(stored));
}

void SessionController::logRunningInfo()
{
    const QString versionText =
        QStringLiteral("Version: %1").arg(QCoreApplication::applicationVersion());
    // The platform's name stands where the original line named its system.
    systemLog(QStringLiteral("\n%1 %2 on %3")
                  .arg(QCoreApplication::applicationName().toLower(), versionText,
                       QSysInfo::prettyProductName()));
}

void SessionController::reloadPrefs()
{
    // The stored total may hold this run's savings already (see
    // storeSettingsAndTotal): the one in memory stays the one from start.
    const qint64 atStart = mPrefs.totalSaved();
    mPrefs.load();
    mPrefs.setTotalSaved(atStart);
    systemLog(QStringLiteral("reloadPrefs %1").arg(mPrefs.description()));
}

void SessionController::storeSettingsAndTotal()
{
    // The preferences keep the total stored at start in memory (the summary
    // adds this run's savings to it); the store gets the sum.
    const qint64 atStart = mPrefs.totalSaved();
    // With 1000 at start and 200 saved, 1200 is stored and 1000 is put back. Once the run's
    // savings reach 500, the next call stores 1500, not 1700.
    mPrefs.setTotalSaved(atStart + mTotals.batchTotalsSaved());
    mPrefs.save();
    mPrefs.setTotalSaved(atStart);
    mStore.sync();
}

void SessionController::saveOnQuit()
{
    // A reload from here on would replace the settings in memory with the stored ones before they
    // are saved.
    disconnect(&PreferencesHub::instance(), nullptr, this, nullptr);
    mPrefs.setTotalSaved(mPrefs.totalSaved() + mTotals.batchTotalsSaved());
    mPrefs.save();
    // The view and the window may be destroyed before this runs, which nulls their QPointers; what
    // was stored for them earlier then stays.
    if (mPicture) {
        mSession.saveSlitPosition(mPicture->slitPosition());
    }
    if (mWindow) {
        mSession.saveWindowLayout(mWindow->layout());
    }
    mStore.sync();
    HistoryLog::addToLog(HistoryLog::applicationQuitRecord(QDateTime::currentDateTime()),
                         HistoryLog::logFileName());
}

} // namespace kalvio
