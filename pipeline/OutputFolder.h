// SPDX-License-Identifier: GPL-3.0-or-later
// The one place an output folder is made ready before anything is written
// into it: the window's batches and exports and kalvio-optimize all come here,
// so they agree on what a usable folder is.
#pragma once

#include "engine/Result.h"

#include <filesystem>
#include <optional>

namespace kalvio
{

// Error::message of prepareOutputFolder's failures; the reason is the
// system's ("File exists", "Permission denied", ...).
inline constexpr const char* kOutputFolderIsAFile = "the output folder is a file";
inline constexpr const char* kOutputFolderCannotBeMade = "the output folder cannot be made";

enum class FolderCreation {
    Make,     // a missing folder is made, with its parents
    LookOnly, // nothing is made (a dry run writes nothing)
};

// `folder` as the settings or the command line give it, "~" expanded: none
// (no setting: every write fails with "Error: Bad Export Path!") and empty
// (next to each source) need nothing. Otherwise an existing folder is used as
// it is and a missing one is made; a file of that name, or a folder that
// cannot be made, is a BadOutputFolder error.
engine::Status prepareOutputFolder(const std::optional<std::filesystem::path>& folder,
                                   FolderCreation creation = FolderCreation::Make);

} // namespace kalvio
