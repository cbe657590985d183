// SPDX-License-Identifier: GPL-3.0-or-later
// One Kalvio window per user: a second launch hands its files to the running
// program and ends. The socket lives in a folder only the user can enter (the
// runtime folder, else one of our own in the temporary folder), checked
// before use; where there is none, every launch opens a window of its own.
//
// Threads: main thread only.
#pragma once

#include "platform/FilePath.h"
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
    // The socket in `folder`; none (every call fails) when it is empty.
    SingleInstance(const QString& name, const QString& folder, QObject* parent = nullptr);

    // `runtimeFolder` ($XDG_RUNTIME_DIR) when it is the user's own, not a
    // link and closed to others; else `sharedFolder`/kalvio-UID, made for the
    // user alone, when it passes the same checks; else empty.
    static QString privateFolder(const QString& runtimeFolder, const QString& sharedFolder);

    // True when a running instance took `paths` (this process should end).
    bool handToRunning(const PathList& paths);
    // Starts listening for later launches; false when that failed.
    bool listen();

    QString socketPath() const { return mSocketPath; }
    static PathList decode(const QByteArray& message);
    static QByteArray encode(const PathList& paths);

signals:
    void filesReceived(const PathList& paths);

private:
    void readConnection();

    QString mSocketPath;
    QLocalServer* mServer = nullptr;
};

} // namespace kalvio
