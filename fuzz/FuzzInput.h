// SPDX-License-Identifier: GPL-3.0-or-later
// Puts a fuzzer's bytes where the code under test looks for them: a file.
// The decoders are chosen by content and, for TIFF-based raw files, by
// extension, so the first byte picks the extension and the rest is the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace kalvio::fuzz
{

inline const char* const kExtensions[] = {"jpg",  "png", "tif", "heic", "dng", "nef", "cr2",
                                          "webp", "gif", "bmp", "pef",  "erf", "mos", "raw"};

// A private folder for this process, removed with what is in it at exit.
inline const std::string& workFolder()
{
    // Never destroyed: the exit handler below still needs it.
    static const std::string& folder = *new std::string([] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kalvio-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::atexit([] { std::filesystem::remove_all(workFolder()); });
        return pattern;
    }());
    return folder;
}

// Writes data[1..] as "<folder>/input.<ext>" and returns the path.
inline std::string writeInput(const uint8_t* data, size_t size)
{
    const size_t pick = size > 0 ? data[0] % (sizeof kExtensions / sizeof kExtensions[0]) : 0;
    const std::string path = workFolder() + "/input." + kExtensions[pick];
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::perror("fopen");
        std::abort();
    }
    if (size > 1 && std::fwrite(data + 1, 1, size - 1, file) != size - 1) {
        std::perror("fwrite");
        std::abort();
    }
    std::fclose(file);
    return path;
}

} // namespace kalvio::fuzz
