// SPDX-License-Identifier: GPL-3.0-or-later
// The size a picture gets under a longest-edge and a megapixel limit; the
// resampler that makes it so is Resample.cpp.
#include "engine/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kalvio::engine
{

Size fittedSize(Size source, int maxEdge, double maxMegapixels)
{
    if (source.width <= 0 || source.height <= 0) {
        return source;
    }
    const bool landscape = source.width >= source.height;
    const int64_t longSide = landscape ? source.width : source.height;
    const int64_t shortSide = landscape ? source.height : source.width;
    const bool edgeLimit = maxEdge > 0;
    // NaN compares false and so is no limit, like 0.
    const bool pixelLimit = maxMegapixels > 0;
    const double maxPixels = pixelLimit ? maxMegapixels * 1e6 : 0;

    // The shorter side that goes with a longer side of `l`, rounded half up
    // in integers so that no floating-point error can tip it.
    auto shortFor = [&](int64_t l) {
        return std::max<int64_t>(1, (2 * shortSide * l + longSide) / (2 * longSide));
    };
    auto fits = [&](int64_t l) {
        if (edgeLimit && l > maxEdge) {
            return false;
        }
        return !pixelLimit ||
               static_cast<double>(l) * static_cast<double>(shortFor(l)) <= maxPixels;
    };
    if (fits(longSide)) {
        return source;
    }
    // Both sides grow with the longer one, so `fits` holds up to some length
    // and fails past it: bisect for the last length that fits. Rounding the
    // shorter side up can push a length that the exact ratio allows over the
    // limit, which the search sees and steps below.
    int64_t good = 0; // 0 stands for "not even 1 fits"
    int64_t bad = longSide;
    while (bad - good > 1) {
        const int64_t mid = good + (bad - good) / 2;
        (fits(mid) ? good : bad) = mid;
    }
    const int64_t l = std::max<int64_t>(good, 1);
    const int64_t s = std::min(shortFor(l), l);
    return landscape ? Size{static_cast<int>(l), static_cast<int>(s)}
                     : Size{static_cast<int>(s), static_cast<int>(l)};
}

} // namespace kalvio::engine
