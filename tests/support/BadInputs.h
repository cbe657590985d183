// SPDX-License-Identifier: GPL-3.0-or-later
// The corpus of broken, hostile and oddly named inputs, made by
// scripts/make-bad-inputs into a test's own folder, and what Kalvio must make
// of each file in it.
#pragma once

#include "support/TestPhotos.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace kalvio::test
{

// Writes the corpus into `folder`; with the shared photos when they are
// there (cut and patched copies of them join the generated files).
inline bool makeBadInputs(const std::filesystem::path& folder)
{
    auto quoted = [](const std::string& s) {
        std::string out = "'";
        for (char c : s) {
            out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        return out + "'";
    };
    std::string command = "python3 " + quoted(KALVIO_SOURCE_DIR "/scripts/make-bad-inputs") + " " +
                          quoted(folder.string());
    if (havePhotos()) {
        command += " " + quoted(photosDir().string());
    }
    return std::system(command.c_str()) == 0;
}

enum class Outcome {
    Optimized,  // a picture that must come out as a JPEG
    Fails,      // must fail with a clear error
    Incomplete, // must fail and be named incomplete
    TooLarge,   // must fail before decoding, naming the pixel limit
};

struct BadInput {
    std::string name;
    Outcome outcome;
    bool needsPhotos = false;
};

inline std::vector<BadInput> badInputs()
{
    std::vector<BadInput> all = {
        {"valid.png", Outcome::Optimized},
        {"valid.tif", Outcome::Optimized},
        {"with space.png", Outcome::Optimized},
        {"quote\"s.png", Outcome::Optimized},
        {"it's.png", Outcome::Optimized},
        {"new\nline.png", Outcome::Optimized},
        {"-leading-dash.png", Outcome::Optimized},
        {"--help.png", Outcome::Optimized},
        {"tab\there.png", Outcome::Optimized},
        // A directory that points at itself is read once.
        {"ifd_loop.tif", Outcome::Optimized},
        {"empty.jpg", Outcome::Fails},
        {"empty.png", Outcome::Fails},
        {"empty.nef", Outcome::Fails},
        {"empty.heic", Outcome::Fails},
        {"text.jpg", Outcome::Fails},
        {"noise.jpg", Outcome::Fails},
        {"noise_soi.jpg", Outcome::Fails},
        {"noise.png", Outcome::Fails},
        {"noise.tif", Outcome::Fails},
        {"noise.dng", Outcome::Fails},
        {"noise.heic", Outcome::Fails},
        {"cut.png", Outcome::Incomplete},
        {"cut.tif", Outcome::Fails},
        {"strip_past_end.tif", Outcome::Fails},
        {"zero_size.png", Outcome::Fails},
        {"huge_header.png", Outcome::TooLarge},
        {"huge_header.tif", Outcome::TooLarge},
        {"huge_header.bmp", Outcome::Fails},
        // Absurd orientations count as upright; a broken EXIF block is only
        // missing metadata.
        {"orientation_0.jpg", Outcome::Optimized, true},
        {"orientation_9.jpg", Outcome::Optimized, true},
        {"orientation_65535.jpg", Outcome::Optimized, true},
        {"broken_exif.jpg", Outcome::Optimized, true},
        {"cut_third.jpg", Outcome::Incomplete, true},
        {"cut_header.jpg", Outcome::Fails, true},
        {"cut_16bit.png", Outcome::Incomplete, true},
        {"cut_fuji.tiff", Outcome::Fails, true},
        {"cut_linear.dng", Outcome::Fails, true},
        {"cut_iphone.heic", Outcome::Incomplete, true},
        {"huge_sof.jpg", Outcome::TooLarge, true},
    };
    // Permissions do not stop root.
    all.push_back({"locked.png", ::geteuid() == 0 ? Outcome::Optimized : Outcome::Fails});
    if (!havePhotos()) {
        std::erase_if(all, [](const BadInput& input) { return input.needsPhotos; });
    }
    return all;
}

} // namespace kalvio::test
