// SPDX-License-Identifier: GPL-3.0-or-later
// A private D-Bus daemon for one test (dbus-daemon --session on its own
// address), so fake desktop services can be registered without touching the
// user's session bus. ok() is false where dbus-daemon is not installed.
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace kalvio::test
{

class PrivateBus
{
public:
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            return;
        }
        mProcess.start(daemon,
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        if (!mProcess.waitForStarted(5000)) {
            return;
        }
        while (!mProcess.canReadLine() && mProcess.waitForReadyRead(5000)) {
        }
        mAddress = QString::fromUtf8(mProcess.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        for (const QString& name : mNames) {
            QDBusConnection::disconnectFromBus(name);
        }
        mProcess.kill();
        mProcess.waitForFinished(5000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool ok() const { return !mAddress.isEmpty(); }

    // A new connection to the bus under a unique name.
    QDBusConnection connect(const QString& name)
    {
        mNames << name;
        return QDBusConnection::connectToBus(mAddress, name);
    }

private:
    QProcess mProcess;
    QString mAddress;
    QStringList mNames;
};

} // namespace kalvio::test

#define KALVIO_REQUIRE_PRIVATE_BUS(bus)                                                            \
    do {                                                                                           \
        if (!(bus).ok()) {                                                                         \
            GTEST_SKIP() << "dbus-daemon is not available (install dbus-daemon)";                  \
        }                                                                                          \
    } while (0)
