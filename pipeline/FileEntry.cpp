// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/FileEntry.h"

#include "pipeline/StatusTexts.h"

#include <QFileInfo>

namespace kalvio
{

// Keeps a row's values in one hash behind one lock. create() fills a row nobody else holds yet, so
// it takes no lock; the other methods lock and copy values in or out. Values that belong together
// go through one setValues() and one snapshot(), since another thread may get in between two
// calls.
std::shared_ptr<FileEntry> FileEntry::create(const QString& path, quint64 sizeNum)
{
    auto entry = std::make_shared<FileEntry>();
    // No "optimized" key yet, so isProcessed() is false for a new row.
    entry->mValues = {
        {FileEntryKey::name, QFileInfo(path).fileName()},
        {FileEntryKey::path, path},
        {FileEntryKey::size, StatusTexts::formatNumber(sizeNum)},
        {FileEntryKey::sizeNum, QVariant::fromValue<quint64>(sizeNum)},
        {FileEntryKey::savings, QStringLiteral("-")},
        {FileEntryKey::time, QString(QChar(0x2026))},
        {FileEntryKey::startStopAnimation, true},
        {FileEntryKey::indeterminateAnimation, true},
        {FileEntryKey::showHideProgressControl, false},
    };
    return entry;
}

QVariant FileEntry::value(const QString& key) const
{
    std::lock_guard lock(mLock);
    // A missing key gives an invalid QVariant, which text() turns into an empty string.
    return mValues.value(key);
}

bool FileEntry::contains(const QString& key) const
{
    std::lock_guard lock(mLock);
    return mValues.contains(key);
}

void FileEntry::setValue(const QString& key, const QVariant& value)
{
    std::lock_guard lock(mLock);
    mValues.insert(key, value);
}

void FileEntry::setValues(const QVariantHash& values)
{
    std::lock_guard lock(mLock);
    // Merges: keys not in `values` keep what they hold.
    for (auto it = values.begin(); it != values.end(); ++it) {
        mValues.insert(it.key(), it.value());
    }
}

QVariantHash FileEntry::snapshot() const
{
    std::lock_guard lock(mLock);
    return mValues;
}

} // namespace kalvio
