// SPDX-License-Identifier: GPL-3.0-or-later
// Output naming, the JPEG writer and the file-to-file entry of the engine.
// No state is kept between calls; the entries never throw and never return null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

// A newly allocated, zero-terminated text the caller releases with free(): the
// written JPEG's path, or a message beginning with "Error:".
using EngineResult = char*;

// A new EngineResult holding `text`.
EngineResult engineResult(const std::string& text);

// Null is bad; empty means "next to the source"; anything else must name a
// directory.
bool isUsableOutputFolder(const char* outputFolder);

// True when an EngineResult holds an error message rather than a path.
bool isEngineError(const char* result);

// Why the last JPEG this thread tried to write was not written, in the
// system's words where it gave some ("No space left on device"); "" after a
// success. The result text itself stays as it is; this is its reason.
const char* lastWriteError();

// Chooses where the JPEG for `sourcePath` goes: next to the source when
// `outputFolder` is empty, else in it. Never a name anything has, a file, a
// folder or a link (even one that leads nowhere): the first free candidate of
// base[_optimized][i].jpg, i = "", 1, 2, ...
void makeOptimizedPath(const char* sourcePath, int omitSuffix, const char* outputFolder,
                       std::string& result);

// The same, also passing over the names `taken` says are taken (a dry run's
// names, not yet written).
void makeOptimizedPath(const char* sourcePath, int omitSuffix, const char* outputFolder,
                       const std::function<bool(const std::string&)>& taken, std::string& result);

// The same with `extension` (".png", or "" for none) in place of ".jpg": the
// name of a kept copy of a source that is not a JPEG.
void makeOptimizedPath(const char* sourcePath, int omitSuffix, const char* outputFolder,
                       const std::string& extension,
                       const std::function<bool(const std::string&)>& taken, std::string& result);

// How often a JPEG is given the next free name when another program takes
// the chosen one before it is written there.
constexpr int kMaxNameAttempts = 100;

// Writes `image` (CV_8UC3, blue first) as a progressive, Huffman-optimized JPEG
// at `quality` under the name makeOptimizedPath chooses.
EngineResult writeOptimizedJpeg(const char* sourcePath, int omitSuffix, const char* outputFolder,
                                int quality, const cv::Mat& image);

// What a written JPEG may carry besides its pixels, as marker segments placed
// right after the start of the file (and the JFIF header the encoder writes).
struct JpegMetadata {
    // An EXIF block in TIFF structure (byte order mark first, without the
    // "Exif\0\0" header); empty for none.
    std::vector<uint8_t> exif;
    // An ICC profile describing the pixels; empty for none.
    std::vector<uint8_t> iccProfile;
};

// A marker segment holds at most 65533 bytes after its length field; the
// EXIF header takes 6 of them, so a larger block has no place in a JPEG.
constexpr size_t kMaxJpegSegmentPayload = 65533;
constexpr size_t kMaxJpegExifBlock = kMaxJpegSegmentPayload - 6;

// The marker segments for `metadata`: APP1 "Exif\0\0" with the block, then
// the profile in APP2 "ICC_PROFILE" chunks numbered from 1. An EXIF block
// larger than kMaxJpegExifBlock is left out, and so is a profile that needs
// more than 255 chunks.
std::vector<uint8_t> jpegMetadataSegments(const JpegMetadata& metadata);

// Puts `segments` into `jpeg` after its SOI marker and the JFIF APP0 segment
// that may follow it. False, with `jpeg` unchanged, when `jpeg` does not
// start like a JPEG file.
bool insertJpegSegments(std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& segments);

// The written file's own attributes, as opposed to what it holds. A JPEG
// always gets the read and write bits a new file gets (0666 within the umask)
// that its source has too, so it is never readable by more people than its
// source; the bits are set on the unnamed file, before it has a name.
struct JpegFileOptions {
    // Also the source's access and modification times.
    bool keepSourceTimes = false;
    // Where the source's attributes are read: a name of the very file that
    // was read (such as its /proc/self/fd entry), so that a source swapped
    // meanwhile lends nothing. Null: the source path.
    const char* attributesFrom = nullptr;
};

// writeOptimizedJpeg with `metadata` in the file and `options` for the file;
// empty metadata writes the same bytes as writeOptimizedJpeg.
EngineResult writeOptimizedJpeg(const char* sourcePath, int omitSuffix, const char* outputFolder,
                                int quality, const cv::Mat& image, const JpegMetadata& metadata,
                                const JpegFileOptions& options);

// writeOptimizedJpeg with `metadata` in the file; empty metadata writes the
// same bytes as writeOptimizedJpeg.
EngineResult writeOptimizedJpeg(const char* sourcePath, int omitSuffix, const char* outputFolder,
                                int quality, const cv::Mat& image, const JpegMetadata& metadata);

// Writes `jpeg`, a complete JPEG file already encoded, with `metadata` and
// `options`, under the name makeOptimizedPath chooses: the same checks and
// the same way to a name as writeOptimizedJpeg. Bytes that are no JPEG (none,
// when the encoder failed) fail as writeOptimizedJpeg's failed encoding does.
EngineResult writeEncodedJpeg(const char* sourcePath, const char* outputFolder,
                              std::vector<uint8_t> jpeg, const JpegMetadata& metadata,
                              const JpegFileOptions& options);
