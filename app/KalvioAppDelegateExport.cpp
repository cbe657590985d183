// The export and settings actions of the controller.
#include "KalvioAppDelegate.h"
#include "MainWindow.h"
#include "Paths.h"
#include "SystemLog.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

void KalvioAppDelegate::showOutputFolder()
{
    const QString folder = Paths::expandTilde(mPrefs.mOutputPath());
    if (folder.isEmpty()) {
        return;
    }
    QDir().mkpath(folder);
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void KalvioAppDelegate::showPrefs()
{
    systemLog(QStringLiteral("showPrefs: the preferences window is not wired in yet"));
}

void KalvioAppDelegate::zipSelectedFile()
{
    systemLog(QStringLiteral("zipSelectedFile: zip export is not wired in yet"));
}

void KalvioAppDelegate::HeifSelectedFile()
{
    systemLog(QStringLiteral("HeifSelectedFile: HEIF export is not wired in yet"));
}
