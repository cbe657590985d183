// SPDX-License-Identifier: GPL-3.0-or-later
// Everything under a folder as bytes on disk: names (as bytes), types, sizes,
// permission bits and contents. Two snapshots compare equal only when nothing
// in the folder was added, removed or changed.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>

namespace kalvio::test
{

inline std::map<std::string, std::string> snapshotFolder(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {
        };
        if (::lstat(it->path().c_str(), &st) != 0) {
            continue;
        }
        std::string state = std::to_string(st.st_mode) + ":" + std::to_string(st.st_size) + ":";
        if (S_ISREG(st.st_mode)) {
            ::chmod(it->path().c_str(), st.st_mode | S_IRUSR); // read a locked file too
            std::ifstream in(it->path(), std::ios::binary);
            state.append(std::istreambuf_iterator<char>(in), {});
            ::chmod(it->path().c_str(), st.st_mode);
        } else if (S_ISLNK(st.st_mode)) {
            state += fs::read_symlink(it->path(), ec).string();
        }
        entries[it->path().lexically_relative(folder).string()] = state;
    }
    return entries;
}

} // namespace kalvio::test
