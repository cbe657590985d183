#include "KalvioResources.h"

#include <QtGlobal>

void initKalvioResources()
{
    // The macro's function must be declared outside any namespace: kept here.
    Q_INIT_RESOURCE(kalvio);
}
