// SPDX-License-Identifier: GPL-3.0-or-later
// The web addresses the application opens, in one place.
#pragma once

#include <QString>

namespace kalvio
{

namespace Links
{
inline const QString changeLog = QStringLiteral("https://kalvio.app/changelog");
inline const QString website = QStringLiteral("https://kalvio.app");
inline const QString manual = QStringLiteral("https://kalvio.app/manual");
// The name the about window shows for the web site.
inline const QString websiteName = QStringLiteral("kalvio.app");
} // namespace Links

} // namespace kalvio
