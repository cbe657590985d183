// SPDX-License-Identifier: GPL-3.0-or-later
// Kalvio optimization engine: pixel buffers in, filtered progressive JPEG files out.
//
// The engine depends on OpenCV only. Images are cv::Mat with 8-bit samples in
// blue, green, red (, alpha) order. Failures of the file entries come back as
// texts beginning with "Error:"; broken size preconditions stop the process.
#pragma once

#include "engine/BlockFilter.h"
#include "engine/JpegWriter.h"
#include "engine/PixelBuffers.h"
