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

EngineResult engineResult(const std::string& text)
{
    auto* result = static_cast<char*>(std::calloc(text.size() + 1, 1));
    if (result == nullptr) {
        std::abort(); // out of memory for a short text: nothing sensible is left to do
    }
    std::memcpy(result, text.data(), text.size());
    return result;
}

bool isUsableOutputFolder(const char* outputFolder)
{
    if (outputFolder == nullptr) {
        return false;
    }
    if (outputFolder[0] == '\0') {
        return true;
    }
    struct stat st {
    };
    return ::stat(outputFolder, &st) == 0 && S_ISDIR(st.st_mode);
}

namespace
{

constexpr const char* kBadExportPath = "Error: Bad Export Path!";
constexpr const char* kFailedToWrite = "Error: failed to write (already exists?) ";

// The JPEG appears under its name only when complete, and never in place of
// an existing file (see ExclusiveNewFile).
// The reason of the last failed write on this thread, for lastWriteError().
thread_local std::string tLastWriteError;

// Writes `bytes` under the first free name for the source, taking the next
// one when another program (a second run into the same folder) takes a name
// between choosing and linking. `path` is the name used.
bool publishNewFile(const char* sourcePath, int omitSuffix, const char* outputFolder,
                    const std::vector<uint8_t>& bytes, const JpegFileOptions& options,
                    std::string& path)
{
    makeOptimizedPath(sourcePath, omitSuffix, outputFolder, path);
    const size_t slash = path.find_last_of('/');
    // "/x_optimized.jpg" lives in "/", not in the working folder.
    const std::string folder = slash == std::string::npos ? std::string()
                               : slash == 0               ? std::string("/")
                                                          : path.substr(0, slash);
    kalvio::ExclusiveNewFile file(folder);
    if (!file.isOpen() || !file.writeAll(bytes.data(), bytes.size())) {
        tLastWriteError = file.error();
        return false;
    }
    // A new file's bits (0666 within the umask), no more than the source's.
    const char* from = options.attributesFrom != nullptr ? options.attributesFrom : sourcePath;
    if (!file.takeAttributesOf(from, 0666, options.keepSourceTimes) || !file.finish()) {
        tLastWriteError = file.error();
        return false;
    }
    for (int attempt = 1;; ++attempt) {
        switch (file.publishAs(path)) {
        case kalvio::ExclusiveNewFile::Publish::Done:
            return true;
        case kalvio::ExclusiveNewFile::Publish::NameTaken:
            if (attempt < kMaxNameAttempts) {
                makeOptimizedPath(sourcePath, omitSuffix, outputFolder, path);
                continue;
            }
            tLastWriteError = "other files kept taking the free names, the last " + path;
            return false;
        case kalvio::ExclusiveNewFile::Publish::Failed:
            break;
        }
        tLastWriteError = file.error();
        return false;
    }
}

bool encodeJpeg(const cv::Mat& image, int quality, std::vector<uint8_t>& bytes)
{
    // Failures come back as results, never as exceptions.
    try {
        return kalvio::encodeJpeg(image, quality, /*progressive=*/true, /*optimizeCoding=*/true,
                                  bytes);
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

EngineResult publishChecked(const char* sourcePath, int omitSuffix, const char* outputFolder,
                            std::vector<uint8_t>& bytes, const std::vector<uint8_t>& segments,
                            const JpegFileOptions& options)
{
    std::string path;
    // The segments join the bytes before anything is written, so the file
    // appears complete with them or not at all.
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
        tLastWriteError = "the JPEG could not be encoded";
    } else if (!segments.empty() && !insertJpegSegments(bytes, segments)) {
        tLastWriteError = "the metadata could not be added to the JPEG";
    } else if (publishNewFile(sourcePath, omitSuffix, outputFolder, bytes, options, path)) {
        return engineResult(path);
    }
    if (path.empty()) {
        makeOptimizedPath(sourcePath, omitSuffix, outputFolder, path);
    }
    std::printf("failed to write %s\n", path.c_str());
    std::fflush(stdout);
    return engineResult(kFailedToWrite + path);
}

EngineResult writeChecked(const char* sourcePath, int omitSuffix, const char* outputFolder,
                          int quality, const cv::Mat& image, const std::vector<uint8_t>& segments,
                          const JpegFileOptions& options = {})
{
    std::vector<uint8_t> bytes;
    tLastWriteError.clear();
    encodeJpeg(image, quality, bytes); // empty when it fails: publishChecked says so
    return publishChecked(sourcePath, omitSuffix, outputFolder, bytes, segments, options);
}

} // namespace

const char* lastWriteError()
{
    return tLastWriteError.c_str();
}

bool isEngineError(const char* result)
{
    return result != nullptr && std::strncmp(result, "Error:", 6) == 0;
}

void makeOptimizedPath(const char* sourcePath, int omitSuffix, const char* outputFolder,
                       std::string& result)
{
    makeOptimizedPath(sourcePath, omitSuffix, outputFolder, nullptr, result);
}

void makeOptimizedPath(const char* sourcePath, int omitSuffix, const char* outputFolder,
                       const std::function<bool(const std::string&)>& taken, std::string& result)
{
    makeOptimizedPath(sourcePath, omitSuffix, outputFolder, ".jpg", taken, result);
}

void makeOptimizedPath(const char* sourcePath, int omitSuffix, const char* outputFolder,
                       const std::string& extension,
                       const std::function<bool(const std::string&)>& taken, std::string& result)
{
    const std::string source = sourcePath;
    const size_t sep = source.find_last_of("/\\");
    const std::string name = sep == std::string::npos ? source : source.substr(sep + 1);
    const size_t dot = name.find_last_of('.');
    const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    std::string folder;
    if (outputFolder == nullptr || outputFolder[0] == '\0') {
        folder = sep == std::string::npos ? std::string() : source.substr(0, sep + 1);
    } else {
        folder = std::string(outputFolder) + "/";
    }
    for (unsigned long i = 0;; ++i) {
        std::string candidate = folder + base;
        if (omitSuffix == 0) {
            candidate += "_optimized";
        }
        if (i != 0) {
            candidate += std::to_string(i);
        }
        candidate += extension;
        // lstat: a link that leads nowhere (or in a loop) holds its name too,
        // and a new file can never be linked there. Any other failure (a
        // folder that is none) is for the write to report.
        struct stat st {
        };
        if (::lstat(candidate.c_str(), &st) != 0 && (!taken || !taken(candidate))) {
            result = candidate;
            return;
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

EngineResult writeOptimizedJpeg(const char* sourcePath, int omitSuffix, const char* outputFolder,
                                int quality, const cv::Mat& image)
{
    tLastWriteError.clear();
    if (!isUsableOutputFolder(outputFolder)) {
        return engineResult(kBadExportPath);
    }
    return writeChecked(sourcePath, omitSuffix, outputFolder, quality, image, {});
}

EngineResult writeOptimizedJpeg(const char* sourcePath, int omitSuffix, const char* outputFolder,
                                int quality, const cv::Mat& image, const JpegMetadata& metadata)
{
    tLastWriteError.clear();
    if (!isUsableOutputFolder(outputFolder)) {
        return engineResult(kBadExportPath);
    }
    return writeChecked(sourcePath, omitSuffix, outputFolder, quality, image,
                        jpegMetadataSegments(metadata));
}

EngineResult writeOptimizedJpeg(const char* sourcePath, int omitSuffix, const char* outputFolder,
                                int quality, const cv::Mat& image, const JpegMetadata& metadata,
                                const JpegFileOptions& options)
{
    tLastWriteError.clear();
    if (!isUsableOutputFolder(outputFolder)) {
        return engineResult(kBadExportPath);
    }
    return writeChecked(sourcePath, omitSuffix, outputFolder, quality, image,
                        jpegMetadataSegments(metadata), options);
}

EngineResult writeEncodedJpeg(const char* sourcePath, const char* outputFolder,
                              std::vector<uint8_t> jpeg, const JpegMetadata& metadata,
                              const JpegFileOptions& options)
{
    tLastWriteError.clear();
    if (!isUsableOutputFolder(outputFolder)) {
        return engineResult(kBadExportPath);
    }
    return publishChecked(sourcePath, 0, outputFolder, jpeg, jpegMetadataSegments(metadata),
                          options);
}
