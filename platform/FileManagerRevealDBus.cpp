// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileManagerRevealDBus.h"

#include "platform/FilePath.h"
#include "platform/MainThreadCall.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>

namespace kalvio
{

FileManagerRevealDBus::FileManagerRevealDBus()
    : FileManagerRevealDBus(QDBusConnection::sessionBus(),
                            [](const QUrl& folder) { QDesktopServices::openUrl(folder); })
{
}

FileManagerRevealDBus::FileManagerRevealDBus(const QDBusConnection& connection, FolderOpener opener,
                                             int timeoutMs)
    : mConnection(connection), mOpener(std::move(opener)), mTimeoutMs(timeoutMs)
{
}

void FileManagerRevealDBus::reveal(const std::vector<std::filesystem::path>& given)
{
    // Only absolute paths name files: nothing else ever points the file
    // manager at the working folder.
    std::vector<std::filesystem::path> paths;
    for (const std::filesystem::path& path : given) {
        if (path.is_absolute()) {
            paths.push_back(path.lexically_normal());
        }
    }
    if (paths.empty()) {
        return;
    }
    MainThreadCall::post(mContext.get(), [this, paths] { revealOnMainThread(paths); });
}

QUrl FileManagerRevealDBus::fallbackFolder(const std::vector<std::filesystem::path>& paths)
{
    if (paths.empty()) {
        return {};
    }
    return urlFromPath(paths.front().parent_path());
}

void FileManagerRevealDBus::revealOnMainThread(const std::vector<std::filesystem::path>& paths)
{
    if (!mConnection.isConnected()) {
        mOpener(fallbackFolder(paths));
        return;
    }
    QStringList uris;
    for (const std::filesystem::path& path : paths) {
        uris << urlFromPath(path).toString(QUrl::FullyEncoded);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    auto* watcher =
        new QDBusPendingCallWatcher(mConnection.asyncCall(call, mTimeoutMs), mContext.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [this, paths](QDBusPendingCallWatcher* finished) {
                         if (finished->isError()) {
                             mOpener(fallbackFolder(paths));
                         }
                         finished->deleteLater();
                     });
}

} // namespace kalvio
