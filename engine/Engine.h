// SPDX-License-Identifier: GPL-3.0-or-later
// Kalvio optimization engine: pixel buffers in, filtered progressive JPEG files out.
//
// The engine depends on libjpeg only (libjxl is opened when a look is
// measured). Images are engine::Image, 8-bit samples in blue, green, red (,
// alpha) order. Everything is in
// kalvio::engine; steps that can fail return a Result (a value or a typed
// Error with its reason); nothing prints, exits or keeps state between calls.
#pragma once

#include "engine/BlockFilter.h"
#include "engine/JpegWriter.h"
#include "engine/PixelBuffers.h"
