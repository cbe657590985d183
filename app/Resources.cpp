// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the resource's function in the namespace it is
// used in; the function itself is global.
static void initKalvioQrc()
{
    Q_INIT_RESOURCE(kalvio);
}

namespace kalvio
{

void initResources()
{
    initKalvioQrc();
}

} // namespace kalvio
