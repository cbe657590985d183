// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/JpegWriter.h"

#include "engine/BlockFilter.h"
#include "engine/ExclusiveNewFile.h"
#include "engine/JpegEncoder.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kalvio::engine
{

bool isUsableOutputFolder(const std::optional<std::string>& folder)
{
    if (!folder) {
        return false;
    }
    if (folder->empty()) {
        return true;
    }
    struct stat st {
    };
    return ::stat(folder->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace
{

// The JPEG appears under its name only when complete, and never in place of
// an existing file (see ExclusiveNewFile).
// Writes `bytes` under the first free name for the source, taking the next
// one when another program (a second run into the same folder) takes a name
// between choosing and linking. `path` is the name used; `reason` why it
// failed.
bool publishNewFile(const OutputPlace& place, const std::vector<uint8_t>& bytes,
                    const JpegFileOptions& options, std::string& path, std::string& reason)
{
    path = optimizedPath(place);
    const size_t slash = path.find_last_of('/');
    // "/x_optimized.jpg" lives in "/", not in the working folder.
    const std::string folder = slash == std::string::npos ? std::string()
                               : slash == 0               ? std::string("/")
                                                          : path.substr(0, slash);
    ExclusiveNewFile file(folder);
    if (!file.isOpen() || !file.writeAll(bytes.data(), bytes.size())) {
        reason = file.error();
        return false;
    }
    // A new file's bits (0666 within the umask), no more than the source's.
    const std::string& from =
        options.attributesFrom.empty() ? place.source : options.attributesFrom;
    if (!file.takeAttributesOf(from.c_str(), 0666, options.keepSourceTimes) || !file.finish()) {
        reason = file.error();
        return false;
    }
    for (int attempt = 1;; ++attempt) {
        switch (file.publishAs(path)) {
        case ExclusiveNewFile::Publish::Done:
            return true;
        case ExclusiveNewFile::Publish::NameTaken:
            if (attempt < kMaxNameAttempts) {
                path = optimizedPath(place);
                continue;
            }
            reason = "other files kept taking the free names, the last " + path;
            return false;
        case ExclusiveNewFile::Publish::Failed:
            break;
        }
        reason = file.error();
        return false;
    }
}

bool encodeProgressive(const Image& image, int quality, std::vector<uint8_t>& bytes)
{
    // Failures come back as results, never as exceptions.
    try {
        return encodeJpeg(image, quality, /*progressive=*/true, /*optimizeCoding=*/true, bytes);
    } catch (const std::exception&) {
        return false;
    }
}

constexpr uint8_t kMarker = 0xFF;
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kApp0 = 0xE0;
constexpr uint8_t kApp1 = 0xE1;
constexpr uint8_t kApp2 = 0xE2;
constexpr uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
// "ICC_PROFILE\0", then the chunk's number and the number of chunks.
constexpr size_t kIccHeaderSize = 14;
constexpr size_t kIccChunkSize = kMaxJpegSegmentPayload - kIccHeaderSize;
constexpr size_t kMaxIccChunks = 255;

void appendSegment(std::vector<uint8_t>& out, uint8_t marker, const uint8_t* header,
                   size_t headerSize, const uint8_t* data, size_t size)
{
    const size_t length = 2 + headerSize + size; // the length field counts itself
    out.push_back(kMarker);
    out.push_back(marker);
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(length & 0xFF));
    out.insert(out.end(), header, header + headerSize);
    out.insert(out.end(), data, data + size);
}

Result<std::string> publishChecked(const OutputPlace& place, std::vector<uint8_t>& bytes,
                                   const std::vector<uint8_t>& segments,
                                   const JpegFileOptions& options)
{
    if (!isUsableOutputFolder(place.folder)) {
        return Error{Error::Code::BadOutputFolder, kBadExportPath, {}};
    }
    std::string path;
    std::string reason;
    // The segments join the bytes before anything is written, so the file
    // appears complete with them or not at all.
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
        reason = "the JPEG could not be encoded";
    } else if (!segments.empty() && !insertJpegSegments(bytes, segments)) {
        reason = "the metadata could not be added to the JPEG";
    } else if (publishNewFile(place, bytes, options, path, reason)) {
        return path;
    }
    if (path.empty()) {
        path = optimizedPath(place);
    }
    tell(options.diagnostics, "failed to write " + path);
    return Error{Error::Code::NotWritten, kFailedToWrite + path, reason};
}

} // namespace

namespace
{

// The longest name a folder entry may have on Linux's file systems (NAME_MAX).
constexpr size_t kMaxNameBytes = 255;

// `text` cut to at most `bytes` bytes, never inside a UTF-8 sequence.
std::string cutToBytes(const std::string& text, size_t bytes)
{
    if (text.size() <= bytes) {
        return text;
    }
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

} // namespace

std::string optimizedPath(const OutputPlace& place, const std::string& extension,
                          const std::function<bool(const std::string&)>& taken)
{
    // On Linux a backslash is a character of the name, not a separator.
    const std::string& source = place.source;
    const size_t sep = source.find_last_of('/');
    const std::string name = sep == std::string::npos ? source : source.substr(sep + 1);
    const size_t dot = name.find_last_of('.');
    std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    // An output is never hidden, whatever dots its source's name begins with.
    base.erase(0, base.find_first_not_of('.'));
    std::string folder;
    if (!place.folder || place.folder->empty()) {
        folder = sep == std::string::npos ? std::string() : source.substr(0, sep + 1);
    } else {
        folder = *place.folder + "/";
    }
    for (unsigned long i = 0;; ++i) {
        std::string suffix = place.omitSuffix ? std::string() : std::string("_optimized");
        if (i != 0) {
            suffix += std::to_string(i);
        }
        suffix += extension;
        // A source name near the limit leaves no room for the suffix: its
        // base gives way, so the output can still be written.
        const size_t room = suffix.size() < kMaxNameBytes ? kMaxNameBytes - suffix.size() : 0;
        const std::string candidate = folder + cutToBytes(base, room) + suffix;
        // lstat: a link that leads nowhere (or in a loop) holds its name too,
        // and a new file can never be linked there. Any other failure (a
        // folder that is none) is for the write to report.
        struct stat st {
        };
        if (::lstat(candidate.c_str(), &st) != 0 && (!taken || !taken(candidate))) {
            return candidate;
        }
    }
}

std::vector<uint8_t> jpegMetadataSegments(const JpegMetadata& metadata)
{
    std::vector<uint8_t> out;
    if (!metadata.exif.empty() && metadata.exif.size() <= kMaxJpegExifBlock) {
        appendSegment(out, kApp1, kExifHeader, sizeof kExifHeader, metadata.exif.data(),
                      metadata.exif.size());
    }
    const size_t profileSize = metadata.iccProfile.size();
    const size_t chunks = (profileSize + kIccChunkSize - 1) / kIccChunkSize;
    if (chunks == 0 || chunks > kMaxIccChunks) {
        return out;
    }
    for (size_t i = 0; i < chunks; ++i) {
        uint8_t header[kIccHeaderSize] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
        header[12] = static_cast<uint8_t>(i + 1);
        header[13] = static_cast<uint8_t>(chunks);
        const size_t offset = i * kIccChunkSize;
        appendSegment(out, kApp2, header, sizeof header, metadata.iccProfile.data() + offset,
                      std::min(kIccChunkSize, profileSize - offset));
    }
    return out;
}

bool insertJpegSegments(std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& segments)
{
    if (jpeg.size() < 2 || jpeg[0] != kMarker || jpeg[1] != kStartOfImage) {
        return false;
    }
    size_t at = 2;
    // Readers look for JFIF right after SOI, so its header stays first.
    if (jpeg.size() >= 6 && jpeg[2] == kMarker && jpeg[3] == kApp0) {
        const size_t length = (size_t(jpeg[4]) << 8) | jpeg[5];
        if (length < 2 || at + 2 + length > jpeg.size()) {
            return false;
        }
        at += 2 + length;
    }
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(at), segments.begin(), segments.end());
    return true;
}

namespace
{

// The number of colour components in the frame header of `jpeg`; 0 when it
// has none where it should.
int componentCount(const std::vector<uint8_t>& jpeg)
{
    size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == kMarker) {
        const uint8_t marker = jpeg[at + 1];
        if (marker == kMarker) {
            ++at; // fill byte
            continue;
        }
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            return at + 9 < jpeg.size() ? jpeg[at + 9] : 0;
        }
        const size_t length = (size_t(jpeg[at + 2]) << 8) | jpeg[at + 3];
        if (length < 2) {
            return 0;
        }
        at += 2 + length;
    }
    return 0;
}

// The segments `metadata` gives `jpeg`. A profile describes the file's
// colour channels: an RGB one on a file of one channel (a grey photo written
// as luma alone) is one that viewers reject or misread, while grey without a
// profile is read as sRGB's grey; so there it is left out.
std::vector<uint8_t> segmentsFor(const std::vector<uint8_t>& jpeg, const JpegMetadata& metadata)
{
    static constexpr char kRgbSpace[] = {'R', 'G', 'B', ' '};
    const std::vector<uint8_t>& profile = metadata.iccProfile;
    const bool rgbProfile =
        profile.size() >= 20 && std::equal(profile.begin() + 16, profile.begin() + 20, kRgbSpace);
    if (rgbProfile && componentCount(jpeg) == 1) {
        return jpegMetadataSegments(JpegMetadata{metadata.exif, {}});
    }
    return jpegMetadataSegments(metadata);
}

} // namespace

Result<std::string> writeOptimizedJpeg(const OutputPlace& place, int quality, const Image& image,
                                       const JpegMetadata& metadata, const JpegFileOptions& options)
{
    // A bad folder is the answer before any work is spent on encoding.
    if (!isUsableOutputFolder(place.folder)) {
        return Error{Error::Code::BadOutputFolder, kBadExportPath, {}};
    }
    std::vector<uint8_t> bytes;
    encodeProgressive(image, quality, bytes); // empty when it fails: publishChecked says so
    return publishChecked(place, bytes, segmentsFor(bytes, metadata), options);
}

Result<std::string> writeEncodedJpeg(const OutputPlace& place, std::vector<uint8_t> jpeg,
                                     const JpegMetadata& metadata, const JpegFileOptions& options)
{
    return publishChecked(place, jpeg, segmentsFor(jpeg, metadata), options);
}

} // namespace kalvio::engine
