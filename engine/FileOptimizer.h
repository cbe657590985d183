// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's file-to-file entry, for clients that have only a path: OpenCV
// reads the source. A library of its own, since OpenCV's codec module weighs
// on the start of every program that links it; the window and the
// command-line tool decode through the platform's image source instead.
#pragma once

#include "engine/JpegWriter.h"

// Reads `sourcePath`, filters it and writes it like writeOptimizedJpeg. Runs the
// block filter, so it must not overlap another filter run in the process.
EngineResult optimizeImageFile(const char* sourcePath, int omitSuffix, const char* outputFolder,
                               int quality);

// optimizeImageFile at quality 75.
EngineResult optimizeImageFileDefault(const char* sourcePath, int omitSuffix,
                                      const char* outputFolder);
