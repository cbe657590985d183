// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/PreferencesHub.h"

#include <QCoreApplication>

namespace kalvio
{

PreferencesHub& PreferencesHub::instance()
{
    // Never deleted, so no connection outlives it; it lives on the main thread
    // whichever thread asks first.
    static PreferencesHub* hub = [] {
        auto* created = new PreferencesHub;
        created->moveToThread(QCoreApplication::instance()->thread());
        return created;
    }();
    return *hub;
}

} // namespace kalvio
