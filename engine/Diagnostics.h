// SPDX-License-Identifier: GPL-3.0-or-later
// What the engine has to tell beyond a step's result (a failed write's path,
// say) goes to a sink its caller gives: the engine itself never prints, so a
// program's standard output stays its own.
#pragma once

#include <functional>
#include <string_view>

namespace kalvio::engine
{

// A line of diagnostics, without its newline. An empty sink drops them.
using Diagnostics = std::function<void(std::string_view line)>;

inline void tell(const Diagnostics& sink, std::string_view line)
{
    if (sink) {
        sink(line);
    }
}

} // namespace kalvio::engine
