// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileManagerRevealDBus.h"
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

void FileManagerRevealDBus::reveal(const QStringList& given)
{
    // A failed row holds an error text or "-" where its output would be; only
    // absolute paths name files, so such texts never point the file manager
    // at the working folder.
    QStringList paths;
    for (const QString& path : given) {
        if (QFileInfo(path).isAbsolute()) {
            paths << path;
        }
    }
    if (paths.isEmpty()) {
        return;
    }
    MainThreadCall::post(mContext.get(), [this, paths] { revealOnMainThread(paths); });
}

QUrl FileManagerRevealDBus::fallbackFolder(const QStringList& paths)
{
    if (paths.isEmpty()) {
        return {};
    }
    return QUrl::fromLocalFile(QFileInfo(paths.first()).absolutePath());
}

void FileManagerRevealDBus::revealOnMainThread(const QStringList& paths)
{
    if (!mConnection.isConnected()) {
        mOpener(fallbackFolder(paths));
        return;
    }
    QStringList uris;
    for (const QString& path : paths) {
        uris << QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString();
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
