// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <unistd.h>

namespace kalvio
{

namespace
{

constexpr int kTimeoutMs = 2000;
constexpr qint64 kMaxMessage = 16 * 1024 * 1024;

QString runtimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    return folder;
}

} // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent),
      mSocketPath(runtimeFolder() + QStringLiteral("/%1-%2.socket").arg(name).arg(::getuid()))
{
}

QByteArray SingleInstance::encode(const QStringList& paths)
{
    // Paths may hold any byte but NUL, so NUL separates them.
    QByteArray message;
    for (const QString& path : paths) {
        message += QFile::encodeName(QFileInfo(path).absoluteFilePath());
        message += '\0';
    }
    return message;
}

QStringList SingleInstance::decode(const QByteArray& message)
{
    QStringList paths;
    for (const QByteArray& part : message.split('\0')) {
        if (!part.isEmpty()) {
            paths << QFile::decodeName(part);
        }
    }
    return paths;
}

bool SingleInstance::handToRunning(const QStringList& paths)
{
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
            const QStringList paths = decode(*message);
            if (!paths.isEmpty() || message->isEmpty()) {
                emit filesReceived(paths);
            }
        });
    }
}

} // namespace kalvio
