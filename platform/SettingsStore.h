// SPDX-License-Identifier: GPL-3.0-or-later
// The per-user settings store behind the user defaults: "Prefs" (one
// dictionary), "slitPosition" and "LastUpdate". One instance is shared by the
// settings object and the controller; every call may come from any thread.
#pragma once

#include <QString>
#include <QVariant>

namespace kalvio
{

class SettingsStore
{
public:
    virtual ~SettingsStore() = default;

    // The stored value, or an invalid QVariant when the key is absent. A
    // QVariantMap comes back with the types of its values; a plain value may come
    // back as a string after a restart, so readers convert.
    virtual QVariant value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
    bool contains(const QString& key) const { return value(key).isValid(); }

    // Writes everything to disk durably; false when that failed.
    virtual bool sync() = 0;
};

} // namespace kalvio
