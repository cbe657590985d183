// SPDX-License-Identifier: GPL-3.0-or-later
// The notification "KalvioPrefsChanged" as a Qt signal: the preferences window
// posts it when it has stored the settings; the controller reloads them on it.
#pragma once

#include <QObject>

namespace kalvio
{

class PreferencesHub : public QObject
{
    Q_OBJECT
public:
    // The one hub of the process, living on the main thread. Needs a
    // QCoreApplication.
    static PreferencesHub& instance();

    // May be called from any thread; receivers on the main thread get the
    // signal there (queued when posted from elsewhere).
    void announceChange() { emit changed(); }

signals:
    void changed();

private:
    PreferencesHub() = default;
};

} // namespace kalvio
