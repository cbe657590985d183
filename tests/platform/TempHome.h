// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh home folder for one test: HOME, XDG_CONFIG_HOME and XDG_STATE_HOME
// point into a temporary folder while the object lives, and are restored after.
// Create it before any settings store or log path is made.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <array>
#include <utility>

namespace kalvio::test
{

class TempHome
{
public:
    TempHome()
    {
        for (auto& [name, saved] : mSaved) {
            saved = {qEnvironmentVariableIsSet(name), qgetenv(name)};
        }
        qputenv("HOME", mDir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (mDir.path() + QStringLiteral("/.config")).toUtf8());
        qputenv("XDG_STATE_HOME", (mDir.path() + QStringLiteral("/.local/state")).toUtf8());
    }
    ~TempHome()
    {
        for (auto& [name, saved] : mSaved) {
            if (saved.first) {
                qputenv(name, saved.second);
            } else {
                qunsetenv(name);
            }
        }
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return mDir.path(); }
    QString configFile() const { return path() + QStringLiteral("/.config/Kalvio/Kalvio.conf"); }
    QString logFile() const
    {
        return path() + QStringLiteral("/.local/state/Kalvio/Kalvio History.log");
    }

private:
    QTemporaryDir mDir;
    std::array<std::pair<const char*, std::pair<bool, QByteArray>>, 3> mSaved{
        {{"HOME", {}}, {"XDG_CONFIG_HOME", {}}, {"XDG_STATE_HOME", {}}}};
};

} // namespace kalvio::test
