// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/FileList.h"

#include <algorithm>

namespace kalvio
{

// Holds shared row pointers in order behind one lock. snapshot() copies the pointers, not the
// rows, so its reader is undisturbed by append() and remove() yet sees later changes to the rows.
void FileList::append(const FileEntryList& rows)
{
    std::lock_guard lock(mLock);
    mRows.insert(mRows.end(), rows.begin(), rows.end());
}

FileEntryList FileList::snapshot() const
{
    std::lock_guard lock(mLock);
    return mRows;
}

FileEntryPtr FileList::at(int row) const
{
    std::lock_guard lock(mLock);
    // Checked under the lock that reads, as remove() may have shortened the list since size().
    if (row < 0 || row >= static_cast<int>(mRows.size())) {
        return nullptr;
    }
    return mRows[static_cast<size_t>(row)];
}

void FileList::remove(const FileEntryList& rows)
{
    std::lock_guard lock(mLock);
    // Matches by pointer: another row for the same path stays.
    std::erase_if(mRows, [&rows](const FileEntryPtr& row) {
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    });
}

int FileList::size() const
{
    std::lock_guard lock(mLock);
    return static_cast<int>(mRows.size());
}

} // namespace kalvio
