// SPDX-License-Identifier: GPL-3.0-or-later
// Precondition checks of the engine that stay on in release builds: a buffer of
// the wrong size is a caller's bug, and carrying on would read or write out of
// bounds. The message has the standard assertion form so that it names the
// function, the source file and the violated condition.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace kalvio::detail
{
[[noreturn]] inline void assertFailed(const char* cond, const char* file, int line,
                                      const char* func)
{
    std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", file, line, func, cond);
    std::fflush(stderr);
    std::abort();
}
} // namespace kalvio::detail

#define KV_ENGINE_ASSERT(cond)                                                                     \
    ((cond) ? static_cast<void>(0)                                                                 \
            : ::kalvio::detail::assertFailed(#cond, __FILE__, __LINE__, __func__))

// The same with the condition's text given separately, where the expression
// must be written differently from its text (wider arithmetic, say).
#define KV_ENGINE_ASSERT_TEXT(cond, text)                                                          \
    ((cond) ? static_cast<void>(0)                                                                 \
            : ::kalvio::detail::assertFailed(text, __FILE__, __LINE__, __func__))
