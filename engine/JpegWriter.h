// SPDX-License-Identifier: GPL-3.0-or-later
// Output naming, the JPEG writer and the file-to-file entry of the engine.
// No state is kept between calls; the entries never throw.
#pragma once

#include "engine/Diagnostics.h"
#include "engine/Image.h"
#include "engine/Result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kalvio::engine
{

// Where a photo's output goes.
struct OutputPlace {
    // The source's path, bytes as the file system has them.
    std::string source;
    // None: no folder setting at all, which no write gets past; empty: next
    // to the source; anything else must name a directory.
    std::optional<std::string> folder = std::string();
    // base.jpg instead of base_optimized.jpg.
    bool omitSuffix = false;
};

// Whether writes into `folder` can start (see OutputPlace::folder).
bool isUsableOutputFolder(const std::optional<std::string>& folder);

// The name for the output of `place`: next to the source when its folder is
// empty, else in it. Never a name anything has, a file, a folder or a link
// (even one that leads nowhere), nor one `taken` says is taken (a dry run's
// names, not yet written): the first free candidate of
// base[_optimized][i]`extension`, i = "", 1, 2, ... `extension` is ".jpg",
// or that of a kept copy (".png"), or "" for none. The base is the source's
// name without its last extension and its leading dots (an output is never
// hidden), cut at a character's end where the name would be longer than a
// folder entry may be (255 bytes).
std::string optimizedPath(const OutputPlace& place, const std::string& extension = ".jpg",
                          const std::function<bool(const std::string&)>& taken = {});

// How often a JPEG is given the next free name when another program takes
// the chosen one before it is written there.
constexpr int kMaxNameAttempts = 100;

// The fixed texts of the writer's failures (Error::message).
inline constexpr const char* kBadExportPath = "Error: Bad Export Path!";
inline constexpr const char* kFailedToWrite = "Error: failed to write (already exists?) ";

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
    // meanwhile lends nothing. Empty: the source path.
    std::string attributesFrom;
    // Where a failed write says which name it failed on.
    Diagnostics diagnostics;
};

// Writes `image` (3 channels, blue first) as a progressive, Huffman-optimized
// JPEG at `quality`, with `metadata` in it, under the name optimizedPath
// chooses; empty metadata writes the bytes of the encoder alone. The path
// written, or: BadOutputFolder ("Error: Bad Export Path!"), or NotWritten
// ("Error: failed to write (already exists?) <name>", with the reason).
Result<std::string> writeOptimizedJpeg(const OutputPlace& place, int quality, const Image& image,
                                       const JpegMetadata& metadata = {},
                                       const JpegFileOptions& options = {});

// Writes `jpeg`, a complete JPEG file already encoded, as writeOptimizedJpeg
// writes its own: the same checks and the same way to a name. Bytes that are
// no JPEG (none, when the encoder failed) fail as a failed encoding does.
Result<std::string> writeEncodedJpeg(const OutputPlace& place, std::vector<uint8_t> jpeg,
                                     const JpegMetadata& metadata = {},
                                     const JpegFileOptions& options = {});

} // namespace kalvio::engine
