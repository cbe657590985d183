// SPDX-License-Identifier: GPL-3.0-or-later
// The window's menu commands that open something: the Open dialogs, the
// preferences window, the about window, the manual and the web pages, and
// the information strip's view toggles.
//
// Threads: main thread.
#pragma once

#include "platform/FilePath.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QWidget>

class QWidget;

namespace kalvio
{

class AboutWindow;
class PictureInfoView;
class Preferences;
class PreferencesDialog;

class MenuCommands : public QObject
{
    Q_OBJECT
public:
    // `prefs` and `info` must outlive the commands.
    MenuCommands(Preferences& prefs, PictureInfoView& info, QObject* parent = nullptr);
    // Dialogs without a window are the commands' own.
    ~MenuCommands() override;

    // The window the dialogs belong to (none: they stand alone).
    void setWindow(QWidget* window) { mWindow = window; }
    // Makes the preferences window, which loads the stored settings into
    // `prefs`, and the about window; before anything reads the settings.
    void prepareDialogs();

    void showOpenDialog();
    // The open dialog's filters: "All photos (…)", then one for each type.
    static QString openDialogFilters();
    // Where a dialog of `dialog` (its frame included) goes: centred over
    // `parent`, moved as little as needed to lie whole within `screen`.
    static QPoint placedOver(const QRect& parent, const QSize& dialog, const QRect& screen);
    void showOpenFolderDialog();
    void showPreferences();
    void showAbout();
    void checkForUpdates();
    void openSupportPage();
    void showManual();
    void toggleBackground();
    void toggleLogMetadata();

signals:
    // Photos or a folder picked in an Open dialog.
    void filesChosen(const PathList& paths);

private:
    // What a window manager adds above a dialog for its title bar.
    static constexpr int kTitleBarAllowance = 40;

    Preferences& mPrefs;
    QPointer<PictureInfoView> mInfoView;
    QPointer<QWidget> mWindow;
    QPointer<AboutWindow> mAboutWindow;
    QPointer<PreferencesDialog> mPreferencesDialog;
};

} // namespace kalvio
