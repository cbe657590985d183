#include "NotifierDBus.h"

#include "SystemLog.h"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

NotifierDBus::NotifierDBus() : NotifierDBus(QDBusConnection::sessionBus()) {}

NotifierDBus::NotifierDBus(const QDBusConnection& connection, int timeoutMs)
    : mConnection(connection), mTimeoutMs(timeoutMs)
{
}

void NotifierDBus::post(const QString& title, const QString& subtitle, const QString& text)
{
    if (!notify(title, subtitle, text)) {
        systemLog(fallbackLine(title, subtitle, text));
    }
}

// The message is built by hand: a QDBusInterface would introspect the daemon,
// a second blocking call.
bool NotifierDBus::notify(const QString& title, const QString& subtitle, const QString& text)
{
    if (!mConnection.isConnected()) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")},
                            {QStringLiteral("desktop-entry"), QStringLiteral("kalvio")}};
    call << title << 0u << QString() << (subtitle.isEmpty() ? title : subtitle) << text
         << QStringList() << hints << -1;
    const QDBusMessage reply = mConnection.call(call, QDBus::Block, mTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}
