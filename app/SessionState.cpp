// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SessionState.h"

#include "platform/FixedTexts.h"
#include "platform/SettingsStore.h"
#include "platform/SystemLog.h"
#include "prefs/HistoryLog.h"

namespace kalvio
{

// Reads and writes the slit position, the update date and the window's layout straight through the
// settings store, keeping no copy. Values are written as given and checked when read, so a missing
// or damaged entry yields a default, an empty part or an invalid date instead of an error.
int SessionState::slitPosition() const
{
    bool ok = false;
    const qlonglong stored = mStore.value(FixedTexts::kSlitLocationKey).toLongLong(&ok);
    // The range is checked before narrowing: 4294967346 (2^32 + 50) would pass for 50 once cast to
    // int. 0 and 100 are kept; a missing key leaves ok false.
    if (!ok || stored < 0 || stored > 100) {
        return kFirstStartSlit;
    }
    return static_cast<int>(stored);
}

void SessionState::saveSlitPosition(qint64 percent)
{
    mStore.setValue(FixedTexts::kSlitLocationKey, static_cast<qlonglong>(percent));
}

std::optional<QDateTime> SessionState::lastUpdateCheck(qint64 interval)
{
    const QVariant stored = mStore.value(FixedTexts::kLastUpdateKey);
    if (!stored.isValid()) {
        const QDateTime next = QDateTime::currentDateTime().addSecs(interval);
        mStore.setValue(FixedTexts::kLastUpdateKey, next);
        mStore.sync();
        systemLog(QStringLiteral("\nNext update check at: %1\n").arg(HistoryLog::dateText(next)));
        return std::nullopt;
    }
    // Stored dates may come back as text after a restart.
    QDateTime date = stored.toDateTime();
    if (!date.isValid()) {
        date = QDateTime::fromString(stored.toString(), Qt::ISODate);
    }
    // Text that is no ISO date gives an invalid QDateTime, but still a filled optional: only a
    // missing key counts as a first start.
    return date;
}

namespace
{
const QString kWindowGeometryKey = QStringLiteral("windowGeometry");
const QString kSplitterKey = QStringLiteral("splitterState");
const QString kColumnWidthsKey = QStringLiteral("columnWidths");
} // namespace

SessionState::WindowLayout SessionState::windowLayout() const
{
    WindowLayout layout;
    layout.geometry = mStore.value(kWindowGeometryKey).toByteArray();
    layout.splitter = mStore.value(kSplitterKey).toByteArray();
    for (const QVariant& width : mStore.value(kColumnWidthsKey).toList()) {
        bool ok = false;
        const int value = width.toInt(&ok);
        // An unreadable width becomes 0 instead of being skipped, so later widths keep their
        // column: 120, "x", 80 gives 120, 0, 80.
        layout.columnWidths << (ok ? value : 0);
    }
    return layout;
}

void SessionState::saveWindowLayout(const WindowLayout& layout)
{
    mStore.setValue(kWindowGeometryKey, layout.geometry);
    mStore.setValue(kSplitterKey, layout.splitter);
    QVariantList widths;
    for (const int width : layout.columnWidths) {
        widths << width;
    }
    mStore.setValue(kColumnWidthsKey, widths);
}

} // namespace kalvio
