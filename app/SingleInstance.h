// SPDX-License-Identifier: GPL-3.0-or-later
// One Kalvio window per user: a second launch hands its files to the running
// program and ends. The socket lives in the user's runtime folder (mode 0700)
// and only accepts the same user.
//
// Threads: main thread only.
#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

namespace kalvio
{

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);

    // True when a running instance took `paths` (this process should end).
    bool handToRunning(const QStringList& paths);
    // Starts listening for later launches; false when that failed.
    bool listen();

    QString socketPath() const { return mSocketPath; }
    static QStringList decode(const QByteArray& message);
    static QByteArray encode(const QStringList& paths);

signals:
    void filesReceived(const QStringList& paths);

private:
    void readConnection();

    QString mSocketPath;
    QLocalServer* mServer = nullptr;
};

} // namespace kalvio
