// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's file-to-file entry, for clients that have only a path: OpenCV
// reads the source. A library of its own, since OpenCV's codec module weighs
// on the start of every program that links it; the window and the
// command-line tool decode through their own image reading instead.
#pragma once

#include "engine/BlockFilter.h"
#include "engine/JpegWriter.h"

namespace kalvio::engine
{

// Reads the source of `place`, filters it and writes it like
// writeOptimizedJpeg. A source OpenCV cannot read is Unreadable ("Error:
// Corrupt or unsupported Image format!").
Result<std::string> optimizeImageFile(const OutputPlace& place, int quality = 75,
                                      const FilterOptions& filter = {});

} // namespace kalvio::engine
