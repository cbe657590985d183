// SPDX-License-Identifier: GPL-3.0-or-later
// The looks "same look, smallest file" aims at: butteraugli 3-norms of the
// JPEG against its source, lower is closer.
#pragma once

namespace kalvio::engine
{

// About where a careful viewer begins to see a difference.
constexpr double kDefaultTargetLook = 1.0;
// "Smaller, still close": further from the source than the same look, yet
// closer than the default filter, in fewer bytes than the filter's.
constexpr double kCloseTargetLook = 2.0;
// The targets accepted; outside them the search has nothing sensible to find.
constexpr double kMinTargetLook = 0.3;
constexpr double kMaxTargetLook = 6.0;

} // namespace kalvio::engine
