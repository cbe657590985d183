// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the fault tests: a batch of photo copies long enough to be
// interrupted, and the check that only whole JPEGs are left.
#pragma once

#include "support/FolderListing.h"
#include "support/TestPhotos.h"

#include <QString>
#include <QStringList>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace kalvio::test
{

// Copies of the shared JPEG photos, `rounds` times over, into `folder`: a
// batch long enough to be interrupted.
inline QStringList photoCopies(const std::filesystem::path& folder, int rounds)
{
    std::filesystem::create_directories(folder);
    QStringList paths;
    for (int round = 0; round < rounds; ++round) {
        for (const char* name : {"nikon_d750_small.jpg", "canon_eos_50d_adobe_rgb.jpg",
                                 "orientation_6.jpg", "nikon_d800e_display_p3.jpg"}) {
            const std::filesystem::path copy = folder / (std::to_string(round) + "_" + name);
            std::filesystem::copy_file(kalvio::test::photo(name), copy);
            paths << QString::fromStdString(copy.string());
        }
    }
    return paths;
}

// Every file in `folder` is a whole JPEG (or, for a kept source, a copy of a
// JPEG source, so also whole), and nothing hidden is left behind.
inline void expectOnlyWholeJpegs(const std::filesystem::path& folder)
{
    for (const std::string& name : listFolder(folder)) {
        SCOPED_TRACE(name);
        EXPECT_NE(name.front(), '.') << "a temporary file was left behind";
        EXPECT_NE(name.find("_optimized"), std::string::npos);
        const std::string bytes = readFile(folder / name);
        ASSERT_GE(bytes.size(), 4u);
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8");
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\xFF\xD9") << "a partial JPEG";
    }
}

} // namespace kalvio::test
