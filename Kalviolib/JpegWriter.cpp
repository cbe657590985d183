#include "JpegWriter.h"

#include "BlockFilter.h"
#include "ExclusiveNewFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <opencv2/imgcodecs.hpp>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

EngineResult makeResult(const std::string& text)
{
    auto* result = static_cast<char*>(std::calloc(text.size() + 1, 1));
    if (result == nullptr) {
        std::abort(); // out of memory for a short text: nothing sensible is left to do
    }
    std::memcpy(result, text.data(), text.size());
    return result;
}

constexpr const char* kBadExportPath = "Error: Bad Export Path!";
constexpr const char* kCorruptImage = "Error: Corrupt or unsupported Image format!";
constexpr const char* kFailedToWrite = "Error: failed to write (already exists?) ";

// Null is bad; empty means "next to the source"; anything else must be a directory.
bool outputFolderIsUsable(const char* outputFolder)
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

// The JPEG appears under its name only when complete, and never in place of
// an existing file (see ExclusiveNewFile).
bool publishNewFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const size_t slash = path.find_last_of('/');
    // "/x_optimized.jpg" lives in "/", not in the working folder.
    const std::string folder = slash == std::string::npos ? std::string()
                               : slash == 0               ? std::string("/")
                                                          : path.substr(0, slash);
    kalvio::ExclusiveNewFile file(folder);
    return file.isOpen() && file.writeAll(bytes.data(), bytes.size()) && file.finish() &&
           file.publishAs(path) == kalvio::ExclusiveNewFile::Publish::Done;
}

bool encodeJpeg(const cv::Mat& image, int quality, std::vector<uint8_t>& bytes)
{
    // The parameters in this order: quality, progressive, optimized Huffman tables.
    const std::vector<int> params = {cv::IMWRITE_JPEG_QUALITY,     quality,
                                     cv::IMWRITE_JPEG_PROGRESSIVE, 1,
                                     cv::IMWRITE_JPEG_OPTIMIZE,    1};
    // Failures come back as results, never as exceptions (cv::Exception is a
    // std::exception; so is bad_alloc for a buffer that cannot be had).
    try {
        return !image.empty() && cv::imencode(".jpg", image, bytes, params);
    } catch (const std::exception&) {
        return false;
    }
}

EngineResult writeChecked(const char* sourcePath, int omitSuffix, const char* outputFolder,
                          int quality, const cv::Mat& image)
{
    std::string path;
    makeOptimizedPath(sourcePath, omitSuffix, outputFolder, path);
    std::vector<uint8_t> bytes;
    if (encodeJpeg(image, quality, bytes) && publishNewFile(path, bytes)) {
        return makeResult(path);
    }
    std::printf("failed to write %s\n", path.c_str());
    std::fflush(stdout);
    return makeResult(kFailedToWrite + path);
}

} // namespace

bool isEngineError(const char* result)
{
    return result != nullptr && std::strncmp(result, "Error:", 6) == 0;
}

void makeOptimizedPath(const char* sourcePath, int omitSuffix, const char* outputFolder,
                       std::string& result)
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
        candidate += ".jpg";
        struct stat st {
        };
        if (::stat(candidate.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
            result = candidate;
            return;
        }
    }
}

EngineResult writeOptimizedJpeg(const char* sourcePath, int omitSuffix, const char* outputFolder,
                                int quality, const cv::Mat& image)
{
    if (!outputFolderIsUsable(outputFolder)) {
        return makeResult(kBadExportPath);
    }
    return writeChecked(sourcePath, omitSuffix, outputFolder, quality, image);
}

EngineResult optimizeImageFile(const char* sourcePath, int omitSuffix, const char* outputFolder,
                               int quality)
{
    if (!outputFolderIsUsable(outputFolder)) {
        return makeResult(kBadExportPath);
    }
    cv::Mat image;
    try {
        image = cv::imread(sourcePath, cv::IMREAD_COLOR);
    } catch (const cv::Exception&) {
        image.release();
    }
    if (image.data == nullptr || image.total() == 0 || image.dims == 0) {
        return makeResult(kCorruptImage);
    }
    filterImageBlocks(image);
    return writeChecked(sourcePath, omitSuffix, outputFolder, quality, image);
}

EngineResult optimizeImageFileDefault(const char* sourcePath, int omitSuffix,
                                      const char* outputFolder)
{
    return optimizeImageFile(sourcePath, omitSuffix, outputFolder, 75);
}
