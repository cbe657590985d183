// SPDX-License-Identifier: GPL-3.0-or-later
// A value read and written whole under its own lock, for the views' properties
// that background threads set while the main thread paints. Qt's value types
// (QImage, QString, QVariantMap) are implicitly shared with atomic reference
// counts, so handing out a copy is cheap and the copy stays valid after a later
// write. Any thread.
#pragma once

#include <mutex>
#include <utility>

namespace kalvio
{

template <typename T> class LockedValue
{
public:
    LockedValue() = default;
    explicit LockedValue(T value) : mValue(std::move(value)) {}
    LockedValue(const LockedValue&) = delete;
    LockedValue& operator=(const LockedValue&) = delete;

    T get() const
    {
        std::lock_guard lock(mMutex);
        return mValue;
    }

    void set(T value)
    {
        // The old value is released outside the lock: dropping the last
        // reference to a large image must not hold up a reader.
        {
            std::lock_guard lock(mMutex);
            std::swap(mValue, value);
        }
    }

private:
    mutable std::mutex mMutex;
    T mValue{};
};

} // namespace kalvio
