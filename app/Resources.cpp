#include "app/Resources.h"

#include <QtGlobal>

void initResources()
{
    // The macro's function must be declared outside any namespace: kept here.
    Q_INIT_RESOURCE(kalvio);
}
