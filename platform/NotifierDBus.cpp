// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/NotifierDBus.h"

#include "platform/SystemLog.h"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace kalvio
{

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

NotifierDBus::Body NotifierDBus::bodyKind()
{
    std::lock_guard lock(mCapabilitiesLock);
    if (mBody) {
        return *mBody;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities"));
    const QDBusMessage reply = mConnection.call(call, QDBus::Block, mTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        const QStringList capabilities = reply.arguments().value(0).toStringList();
        mBody = capabilities.contains(QStringLiteral("body-markup")) ? Body::Markup : Body::Plain;
        return *mBody;
    }
    // A daemon that is there but lacks the method reads plain text.
    if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
        mBody = Body::Plain;
        return *mBody;
    }
    return Body::Unreachable;
}

// The message is built by hand: a QDBusInterface would introspect the daemon,
// a second blocking call.
bool NotifierDBus::notify(const QString& title, const QString& subtitle, const QString& text)
{
    if (!mConnection.isConnected()) {
        return false;
    }
    const Body body = bodyKind();
    if (body == Body::Unreachable) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")},
                            {QStringLiteral("desktop-entry"), QStringLiteral("kalvio")}};
    call << title << 0u << QString() << (subtitle.isEmpty() ? title : subtitle)
         << (body == Body::Markup ? text.toHtmlEscaped() : text) << QStringList() << hints << -1;
    const QDBusMessage reply = mConnection.call(call, QDBus::Block, mTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace kalvio
