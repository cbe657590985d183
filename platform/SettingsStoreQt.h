// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store on QSettings (INI format, user scope):
// $XDG_CONFIG_HOME/Kalvio/Kalvio.conf, by default ~/.config/Kalvio/Kalvio.conf.
#pragma once

#include "platform/SettingsStore.h"

#include <QSettings>
#include <memory>
#include <mutex>

namespace kalvio
{

class SettingsStoreQt : public SettingsStore
{
public:
    // The file of the user's settings, located when the store is created (so a
    // test that sets XDG_CONFIG_HOME first gets its own file).
    SettingsStoreQt();
    // A store on the given file, for tests and tools.
    explicit SettingsStoreQt(const QString& fileName);

    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    bool sync() override;

    QString fileName() const;
    static QString defaultFileName();

private:
    mutable std::mutex mMutex;
    std::unique_ptr<QSettings> mSettings;
};

} // namespace kalvio
