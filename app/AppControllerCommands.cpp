// SPDX-License-Identifier: GPL-3.0-or-later
// AppController's menu commands: the dialogs, the help menu, the view
// toggles and the exports of the selected row.
#include "app/AppController.h"

#include "app/AboutWindow.h"
#include "app/Links.h"
#include "app/MainWindow.h"
#include "app/ManualLink.h"
#include "imageio/PhotoFormats.h"
#include "prefs/PreferencesDialog.h"
#include "views/PictureInfoView.h"
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QUrl>

namespace kalvio
{
namespace
{

const QUrl kReleasesPage(QStringLiteral("https://kalvio.app/releases"));
const QUrl kSupportPage(QStringLiteral("https://kalvio.app/support"));

} // namespace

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
