// SPDX-License-Identifier: GPL-3.0-or-later
// Reveal through org.freedesktop.FileManager1 ShowItems over D-Bus; when the
// call fails (no bus, no file manager service, an error or no answer), the
// folder of the first file is opened instead (QDesktopServices by default).
// The work is handed to the main thread without waiting, and the D-Bus call is
// asynchronous there, so no caller ever waits for the file manager. Only
// absolute paths are revealed; anything else in the list is left out.
#pragma once

#include "platform/FileManagerReveal.h"

#include <QDBusConnection>
#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>

namespace kalvio
{

class FileManagerRevealDBus : public FileManagerReveal
{
public:
    using FolderOpener = std::function<void(const QUrl& folder)>;

    // Activation may have to start the file manager, hence more than a notice gets.
    static constexpr int DefaultTimeoutMs = 5000;

    // The session bus and QDesktopServices::openUrl; needs a QGuiApplication.
    // Create and destroy on the main thread.
    FileManagerRevealDBus();
    FileManagerRevealDBus(const QDBusConnection& connection, FolderOpener opener,
                          int timeoutMs = DefaultTimeoutMs);

    void reveal(const std::vector<std::filesystem::path>& paths) override;

    // The folder the fallback opens for these paths (that of the first one).
    static QUrl fallbackFolder(const std::vector<std::filesystem::path>& paths);

private:
    void revealOnMainThread(const std::vector<std::filesystem::path>& paths);

    QDBusConnection mConnection;
    FolderOpener mOpener;
    int mTimeoutMs;
    // Receiver of the queued work on the main thread; with it, work still
    // queued when this object goes away is dropped.
    std::unique_ptr<QObject> mContext = std::make_unique<QObject>();
};

} // namespace kalvio
