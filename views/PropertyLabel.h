// SPDX-License-Identifier: GPL-3.0-or-later
// The display label of an image property key ("LensModel" gives
// "Lens Model"); the key itself when no label is known. Labels are looked up
// once per key and kept for the life of the process. Any thread.
#pragma once

#include <QString>

namespace kalvio
{

QString propertyLabel(const QString& key);

} // namespace kalvio
