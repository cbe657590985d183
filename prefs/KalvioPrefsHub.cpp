#include "KalvioPrefsHub.h"

#include <QCoreApplication>

KalvioPrefsHub& KalvioPrefsHub::instance()
{
    // Never deleted, so no connection outlives it; it lives on the main thread
    // whichever thread asks first.
    static KalvioPrefsHub* hub = [] {
        auto* created = new KalvioPrefsHub;
        created->moveToThread(QCoreApplication::instance()->thread());
        return created;
    }();
    return *hub;
}
