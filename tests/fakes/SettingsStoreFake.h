// SPDX-License-Identifier: GPL-3.0-or-later
// For tests: a settings store in memory that counts its syncs.
#pragma once

#include "platform/SettingsStore.h"

#include <QVariantMap>
#include <mutex>

namespace kalvio
{

// Keeps the settings in a map, so a value is readable as soon as it is set, with or without a
// sync. The map and the counter share one mutex. sync() writes nothing: it adds one to the count
// and reports success.
class SettingsStoreFake : public SettingsStore
{
public:
    QVariant value(const QString& key) const override
    {
        std::lock_guard lock(mMutex);
        // A key that was never set, or was removed, gives an invalid QVariant.
        return mValues.value(key);
    }
    void setValue(const QString& key, const QVariant& value) override
    {
        std::lock_guard lock(mMutex);
        mValues.insert(key, value);
    }
    void remove(const QString& key) override
    {
        std::lock_guard lock(mMutex);
        mValues.remove(key);
    }
    bool sync() override
    {
        std::lock_guard lock(mMutex);
        ++mSyncCount;
        return true;
    }
    int syncCount() const
    {
        std::lock_guard lock(mMutex);
        return mSyncCount;
    }

private:
    mutable std::mutex mMutex;
    QVariantMap mValues;
    int mSyncCount = 0;
};

} // namespace kalvio
