// SPDX-License-Identifier: GPL-3.0-or-later
// The looks "same look, smallest file" aims at: butteraugli 3-norms of the
// JPEG against its source, lower is closer.
#pragma once

namespace kalvio::engine
{

// About where a careful viewer begins to see a difference.
constexpr double kDefaultTargetLook = 1.0;
// "Smaller, still close": further from the source than the same look, yet
// closer than the default filter, in fewer bytes than the filter's (on
// camera photos, about a sixth fewer; at 2.0 the files are smaller still
// but no longer closer).
constexpr double kCloseTargetLook = 1.6;
// The targets accepted; outside them the search has nothing sensible to find.
constexpr double kMinTargetLook = 0.3;
constexpr double kMaxTargetLook = 6.0;

} // namespace kalvio::engine
