// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SettingsStoreQt.h"

#include <QStandardPaths>

namespace kalvio
{

SettingsStoreQt::SettingsStoreQt() : SettingsStoreQt(defaultFileName()) {}

SettingsStoreQt::SettingsStoreQt(const QString& fileName)
    : mSettings(std::make_unique<QSettings>(fileName, QSettings::IniFormat))
{
}

// QSettings fixes its own user folder at the first use in a process; the
// explicit file name follows XDG_CONFIG_HOME every time.
QString SettingsStoreQt::defaultFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Kalvio/Kalvio.conf");
}

QVariant SettingsStoreQt::value(const QString& key) const
{
    std::lock_guard lock(mMutex);
    return mSettings->value(key);
}

void SettingsStoreQt::setValue(const QString& key, const QVariant& value)
{
    std::lock_guard lock(mMutex);
    mSettings->setValue(key, value);
}

void SettingsStoreQt::remove(const QString& key)
{
    std::lock_guard lock(mMutex);
    mSettings->remove(key);
}

// QSettings writes through QSaveFile, which syncs the file to disk before it
// replaces the old one.
bool SettingsStoreQt::sync()
{
    std::lock_guard lock(mMutex);
    mSettings->sync();
    return mSettings->status() == QSettings::NoError;
}

QString SettingsStoreQt::fileName() const
{
    std::lock_guard lock(mMutex);
    return mSettings->fileName();
}

} // namespace kalvio
