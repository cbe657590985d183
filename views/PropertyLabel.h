// SPDX-License-Identifier: GPL-3.0-or-later
// The display label of an image property key ("LensModel" gives
// "Lens Model"), in the language installed now; the key itself when no label
// is known. Any thread.
#pragma once

#include <QString>

namespace kalvio
{

QString propertyLabel(const QString& key);

} // namespace kalvio
