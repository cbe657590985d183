// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <sys/stat.h>
#include <unistd.h>

namespace kalvio
{

namespace
{

constexpr int kTimeoutMs = 2000;
constexpr qint64 kMaxMessage = 16 * 1024 * 1024;

// A folder of this user's own that nobody else can enter, reached without a
// link: whoever could create or replace a socket there could take the paths
// a second launch hands over.
bool isPrivateFolder(const QString& path)
{
    struct stat st {
    };
    return !path.isEmpty() && QDir::isAbsolutePath(path) &&
           ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

} // namespace

QString SingleInstance::privateFolder(const QString& runtimeFolder, const QString& sharedFolder)
{
    if (isPrivateFolder(runtimeFolder)) {
        return runtimeFolder;
    }
    // Without a login session (su, sudo, cron, ssh) there is no runtime
    // folder: one of our own in the shared one, made for this user alone. One
    // that another user made first, or a link, is not used.
    const QString own = QStringLiteral("%1/kalvio-%2").arg(sharedFolder).arg(::geteuid());
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    return isPrivateFolder(own) ? own : QString();
}

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : SingleInstance(name,
                     privateFolder(QFile::decodeName(qgetenv("XDG_RUNTIME_DIR")), QDir::tempPath()),
                     parent)
{
}

SingleInstance::SingleInstance(const QString& name, const QString& folder, QObject* parent)
    : QObject(parent),
      mSocketPath(folder.isEmpty()
                      ? QString()
                      : folder + QStringLiteral("/%1-%2.socket").arg(name).arg(::geteuid()))
{
}

QByteArray SingleInstance::encode(const PathList& paths)
{
    // Paths may hold any byte but NUL, so NUL separates them.
    QByteArray message;
    for (const std::filesystem::path& path : paths) {
        std::error_code ignored;
        message += QByteArray::fromStdString(std::filesystem::absolute(path, ignored).native());
        message += '\0';
    }
    return message;
}

PathList SingleInstance::decode(const QByteArray& message)
{
    PathList paths;
    for (const QByteArray& part : message.split('\0')) {
        if (!part.isEmpty()) {
            paths.emplace_back(part.toStdString());
        }
    }
    return paths;
}

bool SingleInstance::handToRunning(const PathList& paths)
{
    if (mSocketPath.isEmpty()) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(mSocketPath);
    if (!socket.waitForConnected(kTimeoutMs)) {
        return false;
    }
    socket.write(encode(paths));
    socket.flush();
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(kTimeoutMs);
    }
    return true;
}

bool SingleInstance::listen()
{
    if (mSocketPath.isEmpty()) {
        return false; // no private folder: every launch is a window of its own
    }
    mServer = new QLocalServer(this);
    mServer->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a crashed instance would block the name.
    QLocalServer::removeServer(mSocketPath);
    if (!mServer->listen(mSocketPath)) {
        return false;
    }
    connect(mServer, &QLocalServer::newConnection, this, &SingleInstance::readConnection);
    return true;
}

void SingleInstance::readConnection()
{
    while (QLocalSocket* socket = mServer->nextPendingConnection()) {
        auto message = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket, [socket, message] {
            *message += socket->readAll();
            if (message->size() > kMaxMessage) {
                socket->abort();
            }
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, message] {
            *message += socket->readAll();
            socket->deleteLater();
            const PathList paths = decode(*message);
            if (!paths.empty() || message->isEmpty()) {
                emit filesReceived(paths);
            }
        });
    }
}

} // namespace kalvio
