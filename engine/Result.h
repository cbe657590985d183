// SPDX-License-Identifier: GPL-3.0-or-later
// How every step that can fail says so: a value, or an Error that says what
// failed (for code to act on) and why (for people to read). One convention
// from the engine up, so no caller has to tell a path from a message by its
// first letters.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace kalvio::engine
{

struct Error {
    enum class Code {
        BadOutputFolder, // no usable folder to write into
        Unreadable,      // the source could not be read or decoded
        NotWritten,      // nothing was written under the output's name
        CopyFailed,      // a copy could not be made
        BadArgument,     // a caller's value the step cannot take (a buffer of the wrong size)
    };

    Code code = Code::NotWritten;
    // The fixed text that logs, reports and stored files carry for this
    // failure ("Error: Bad Export Path!"); never translated.
    std::string message;
    // Why, in the decoder's or the system's words where there are some
    // ("No space left on device"); may be empty.
    std::string reason;
};

template <class T> class [[nodiscard]] Result
{
public:
    Result(T value) : mState(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : mState(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return mState.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    const T& value() const& { return std::get<0>(mState); }
    T& value() & { return std::get<0>(mState); }
    T&& value() && { return std::get<0>(std::move(mState)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }

    // Only when !ok().
    const Error& error() const { return std::get<1>(mState); }

private:
    std::variant<T, Error> mState;
};

// A step that gives nothing back but may fail.
struct Done {
};
using Status = Result<Done>;
inline Status done()
{
    return Done{};
}

} // namespace kalvio::engine
