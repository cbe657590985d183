// SPDX-License-Identifier: GPL-3.0-or-later
// Notices through org.freedesktop.Notifications over D-Bus. The daemon gets
// the title as application name, the subtitle as summary (the title when the
// subtitle is empty) and the text as body, with the default notification sound.
// With no bus, no daemon, an error or no answer within the timeout, the notice
// goes to the system log as Notifier::fallbackLine. Daemons that read markup
// in the body (capability "body-markup") get the text escaped, so a path with
// "&" or "<" arrives as written. Thread-safe.
#pragma once

#include "platform/Notifier.h"

#include <QDBusConnection>
#include <mutex>
#include <optional>

namespace kalvio
{

class NotifierDBus : public Notifier
{
public:
    // Qt's own default call timeout is 25 s; a notice must not hold up a batch.
    static constexpr int DefaultTimeoutMs = 1500;

    // The session bus; needs a QCoreApplication.
    NotifierDBus();
    // A given connection (tests use a private bus).
    explicit NotifierDBus(const QDBusConnection& connection, int timeoutMs = DefaultTimeoutMs);

    void post(const QString& title, const QString& subtitle, const QString& text) override;

    // Sends the notice; false (and nothing logged) when it could not be delivered.
    bool notify(const QString& title, const QString& subtitle, const QString& text);

private:
    enum class Body { Plain, Markup, Unreachable };
    // What the daemon makes of a body, asked once and kept; Unreachable (not
    // kept) when there is no daemon or it does not answer in time.
    Body bodyKind();

    QDBusConnection mConnection;
    int mTimeoutMs;
    std::mutex mCapabilitiesLock;
    std::optional<Body> mBody;
};

} // namespace kalvio
