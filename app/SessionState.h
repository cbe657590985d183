// SPDX-License-Identifier: GPL-3.0-or-later
// What the window keeps between starts apart from the preferences: the
// compare view's slit position and the date of the last start's update
// check. Their keys are fixed texts in the settings file.
//
// Threads: main thread.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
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

    // The window's layout as the user left it: its geometry and its
    // splitter's state (Qt's own encodings) and the file table's column
    // widths by column; empty when never stored.
    struct WindowLayout {
        QByteArray geometry;
        QByteArray splitter;
        QList<int> columnWidths;
    };
    WindowLayout windowLayout() const;
    void saveWindowLayout(const WindowLayout& layout);

private:
    SettingsStore& mStore;
};

} // namespace kalvio
