// Output naming, the JPEG writer and the file-to-file entry of the engine.
// No state is kept between calls; the entries never throw and never return null.
#pragma once

#include <opencv2/core.hpp>
#include <string>

// A newly allocated, zero-terminated text the caller releases with free(): the
// written JPEG's path, or a message beginning with "Error:".
using EngineResult = char*;

// True when an EngineResult holds an error message rather than a path.
bool isEngineError(const char* result);

// Chooses where the JPEG for `sourcePath` goes: next to the source when
// `outputFolder` is empty, else in it. Never names an existing file: the first
// free candidate of base[_optimized][i].jpg, i = "", 1, 2, ...
void makeOptimizedPath(const char* sourcePath, int omitSuffix, const char* outputFolder,
                       std::string& result);

// Writes `image` (CV_8UC3, blue first) as a progressive, Huffman-optimized JPEG
// at `quality` under the name makeOptimizedPath chooses.
EngineResult writeOptimizedJpeg(const char* sourcePath, int omitSuffix, const char* outputFolder,
                                int quality, const cv::Mat& image);

// Reads `sourcePath`, filters it and writes it like writeOptimizedJpeg. Runs the
// block filter, so it must not overlap another filter run in the process.
EngineResult optimizeImageFile(const char* sourcePath, int omitSuffix, const char* outputFolder,
                               int quality);

// optimizeImageFile at quality 75.
EngineResult optimizeImageFileDefault(const char* sourcePath, int omitSuffix,
                                      const char* outputFolder);
