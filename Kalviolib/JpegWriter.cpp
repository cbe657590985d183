#include "JpegWriter.h"

#include "BlockFilter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// umask() can only be read by setting it, which races with other threads
// creating files; the kernel reports it read-only in /proc.
mode_t processUmask()
{
    static const mode_t mask = [] {
        mode_t value = 022;
        if (FILE* status = std::fopen("/proc/self/status", "re")) {
            char line[256];
            while (std::fgets(line, sizeof line, status) != nullptr) {
                unsigned int parsed = 0;
                if (std::sscanf(line, "Umask: %o", &parsed) == 1) {
                    value = static_cast<mode_t>(parsed);
                    break;
                }
            }
            std::fclose(status);
        }
        return value;
    }();
    return mask;
}

bool writeAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Publishes `bytes` under `path` only when complete and only when nothing is
// there yet: the bytes go to a hidden temporary file in the same folder, which
// is then linked to the final name (link never replaces) and removed. A crash
// leaves at most the temporary file, never a partial JPEG under the chosen name.
bool publishNewFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const size_t slash = path.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = folder + "." + name + ".kalvio-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // mkstemp creates 0600; give the JPEG the mode any newly created file gets.
    ::fchmod(fd, 0666 & ~processUmask());
    bool ok = writeAll(fd, bytes.data(), bytes.size());
    ok = (::close(fd) == 0) && ok;
    if (ok) {
        if (::link(temp.c_str(), path.c_str()) != 0) {
            // Some file systems have no hard links; renameat2 would still refuse to
            // replace, but is not everywhere either: fall back to a checked rename.
            const int err = errno;
            struct stat st {
            };
            ok = (err == EPERM || err == ENOTSUP || err == EOPNOTSUPP) &&
                 ::lstat(path.c_str(), &st) != 0 && ::rename(temp.c_str(), path.c_str()) == 0;
        }
    }
    ::unlink(temp.c_str());
    return ok;
}

bool encodeJpeg(const cv::Mat& image, int quality, std::vector<uint8_t>& bytes)
{
    // The parameters in this order: quality, progressive, optimized Huffman tables.
    const std::vector<int> params = {cv::IMWRITE_JPEG_QUALITY,     quality,
                                     cv::IMWRITE_JPEG_PROGRESSIVE, 1,
                                     cv::IMWRITE_JPEG_OPTIMIZE,    1};
    try {
        return !image.empty() && cv::imencode(".jpg", image, bytes, params);
    } catch (const cv::Exception&) {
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
