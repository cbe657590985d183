// SPDX-License-Identifier: GPL-3.0-or-later
// Shows files in the desktop's file manager (reveal in the file manager).
// reveal() may be called from any thread and returns at once.
#pragma once

#include <filesystem>
#include <vector>

namespace kalvio
{

class FileManagerReveal
{
public:
    virtual ~FileManagerReveal() = default;
    virtual void reveal(const std::vector<std::filesystem::path>& paths) = 0;
};

} // namespace kalvio
