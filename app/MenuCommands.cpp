// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MenuCommands.h"
#include "platform/FilePath.h"

#include "app/AboutWindow.h"
#include "app/Links.h"
#include "app/ManualLink.h"
#include "imageio/PhotoFormats.h"
#include "prefs/Preferences.h"
#include "prefs/PreferencesDialog.h"
#include "views/PictureInfoView.h"
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QScreen>
#include <QUrl>
#include <algorithm>

namespace kalvio
{
namespace
{

const QUrl kReleasesPage(QStringLiteral("https://kalvio.app/releases"));
const QUrl kSupportPage(QStringLiteral("https://kalvio.app/support"));

} // namespace

MenuCommands::MenuCommands(Preferences& prefs, PictureInfoView& info, QObject* parent)
    : QObject(parent), mPrefs(prefs), mInfoView(&info)
{
}

MenuCommands::~MenuCommands()
{
    for (QWidget* dialog : {static_cast<QWidget*>(mPreferencesDialog.data()),
                            static_cast<QWidget*>(mAboutWindow.data())}) {
        if (dialog != nullptr && dialog->parent() == nullptr) {
            delete dialog;
        }
    }
}

void MenuCommands::prepareDialogs()
{
    if (!mPreferencesDialog) {
        mPreferencesDialog = new PreferencesDialog(mWindow);
        // Hands the settings over and loads the stored ones into them.
        mPreferencesDialog->setPrefs(&mPrefs);
    }
    if (!mAboutWindow) {
        mAboutWindow = new AboutWindow(mWindow);
        mAboutWindow->setVersion(QCoreApplication::applicationVersion());
    }
}

QString MenuCommands::openDialogFilters()
{
    // Every type Kalvio reads first, then each type alone.
    QStringList filters{
        tr("All photos (%1)").arg(PhotoFormats::openDialogPatterns().join(QLatin1Char(' ')))};
    for (const auto& [name, patterns] : PhotoFormats::patternsByType()) {
        filters << QStringLiteral("%1 (%2)").arg(name.isEmpty() ? tr("Camera raw") : name,
                                                 patterns.join(QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

void MenuCommands::showOpenDialog()
{
    // URLs, not names: they keep the bytes of a name that is not UTF-8.
    const QList<QUrl> files = QFileDialog::getOpenFileUrls(
        mWindow, tr("Select image:"), QUrl::fromLocalFile(QDir::homePath()), openDialogFilters(),
        nullptr, QFileDialog::ReadOnly,
        {QStringLiteral("file")}); // no new folders from this dialog
    PathList paths;
    for (const QUrl& url : files) {
        if (std::filesystem::path path = pathFromUrl(url); !path.empty()) {
            paths.push_back(std::move(path));
        }
    }
    if (!paths.empty()) {
        emit filesChosen(paths);
    }
}

void MenuCommands::showOpenFolderDialog()
{
    // Walked as a dropped folder is: its photos and those of its subfolders.
    const std::filesystem::path folder = pathFromUrl(QFileDialog::getExistingDirectoryUrl(
        mWindow, tr("Select a folder of photos:"), QUrl::fromLocalFile(QDir::homePath()),
        QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly, {QStringLiteral("file")}));
    if (!folder.empty()) {
        emit filesChosen({folder});
    }
}

void MenuCommands::showPreferences()
{
    prepareDialogs();
    mPreferencesDialog->updateUI();
    if (!mPreferencesDialog->isVisible() && mWindow != nullptr && mWindow->screen() != nullptr) {
        // Over the window, but whole on its screen: a window manager centres
        // a dialog on its parent even when that puts its title bar above the
        // screen's top, out of reach.
        const QRect frame = mWindow->frameGeometry();
        const QSize titled = mPreferencesDialog->size() + QSize(0, kTitleBarAllowance);
        mPreferencesDialog->move(placedOver(frame, titled, mWindow->screen()->availableGeometry()));
    }
    mPreferencesDialog->show();
    mPreferencesDialog->raise();
    mPreferencesDialog->activateWindow();
}

QPoint MenuCommands::placedOver(const QRect& parent, const QSize& dialog, const QRect& screen)
{
    QPoint origin(parent.x() + (parent.width() - dialog.width()) / 2,
                  parent.y() + (parent.height() - dialog.height()) / 2);
    origin.setX(std::clamp(origin.x(), screen.left(),
                           std::max(screen.left(), screen.right() + 1 - dialog.width())));
    origin.setY(std::clamp(origin.y(), screen.top(),
                           std::max(screen.top(), screen.bottom() + 1 - dialog.height())));
    return origin;
}

void MenuCommands::showAbout()
{
    if (!mAboutWindow) {
        mAboutWindow = new AboutWindow(mWindow);
        mAboutWindow->setVersion(QCoreApplication::applicationVersion());
    }
    mAboutWindow->showCentered();
}

void MenuCommands::checkForUpdates()
{
    QDesktopServices::openUrl(kReleasesPage);
}

void MenuCommands::openSupportPage()
{
    QDesktopServices::openUrl(kSupportPage);
}

void MenuCommands::showManual()
{
    // One link per request: it asks the site in the background, opens one
    // page and goes.
    auto* link = new ManualLink(
        QUrl(Links::manual), ManualLink::localManual(QCoreApplication::applicationDirPath()), this);
    connect(link, &ManualLink::opened, link, &QObject::deleteLater);
    link->open();
}

void MenuCommands::toggleBackground()
{
    if (!mInfoView) {
        return;
    }
    mInfoView->setUseLightBackground(!mInfoView->useLightBackground());
    mInfoView->update();
}

void MenuCommands::toggleLogMetadata()
{
    if (!mInfoView) {
        return;
    }
    mInfoView->setLogMetadata(!mInfoView->logMetadata());
    mInfoView->update();
}

} // namespace kalvio
