// SPDX-License-Identifier: GPL-3.0-or-later
// Where the shared real-world photos are, and a temporary folder per test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <stdexcept>
#include <string>

namespace kalvio::test
{

inline std::filesystem::path photosDir()
{
    return std::filesystem::path(KALVIO_PHOTOS_DIR);
}

inline bool havePhotos()
{
    return std::filesystem::is_directory(photosDir());
}

inline std::string photo(const std::string& name)
{
    return (photosDir() / name).string();
}

// The whole content of a file ("" when it cannot be read).
inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A fresh folder under the system temporary folder, removed with the object.
class TempDir
{
public:
    TempDir()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kalvio-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        mPath = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(mPath, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return mPath; }
    std::string str() const { return mPath.string(); }
    std::string file(const std::string& name) const { return (mPath / name).string(); }

private:
    std::filesystem::path mPath;
};

} // namespace kalvio::test

// The photos are part of the repository (tests/photos), so a missing folder
// means a broken checkout or a wrong KALVIO_PHOTOS_DIR: the test fails and says
// where it looked, instead of passing by skipping.
#define KALVIO_REQUIRE_PHOTOS()                                                                    \
    do {                                                                                           \
        if (!::kalvio::test::havePhotos()) {                                                       \
            FAIL() << "test photos folder not found at " << KALVIO_PHOTOS_DIR                      \
                   << ": the tests on real photos cannot run";                                     \
        }                                                                                          \
    } while (0)
