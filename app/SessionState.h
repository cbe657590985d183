// SPDX-License-Identifier: GPL-3.0-or-later
// What the window keeps between starts apart from the preferences: the
// compare view's slit position and the date of the last start's update
// check. Their keys are fixed texts in the settings file.
//
// Threads: main thread.
#pragma once

#include <QDateTime>
#include <optional>

namespace kalvio
{

class SettingsStore;

class SessionState
{
public:
    // The slit position on a first start, and where the divider goes then.
    static constexpr int kFirstStartSlit = 50;
    static constexpr int kFirstStartDivider = 450;

    // The store must outlive the object.
    explicit SessionState(SettingsStore& store) : mStore(store) {}

    // The stored slit position in percent; kFirstStartSlit when none or out of range.
    int slitPosition() const;
    void saveSlitPosition(qint64 percent);
    // The stored "LastUpdate", or none on the first start (after storing one
    // `interval` seconds from now).
    std::optional<QDateTime> lastUpdateCheck(qint64 interval = 0);

private:
    SettingsStore& mStore;
};

} // namespace kalvio
