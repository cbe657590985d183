// SPDX-License-Identifier: GPL-3.0-or-later
// The rows handed over since start, in the order added. Rows are appended on
// the main thread (appendBatchRows) and read from copies by the worker; the
// list's own lock makes both safe from any thread.
#pragma once

#include "pipeline/FileEntry.h"

#include <mutex>

namespace kalvio
{

class FileList
{
public:
    void append(const FileEntryList& rows);
    FileEntryList snapshot() const;
    FileEntryPtr at(int row) const; // null when out of range
    int size() const;
    // Takes `rows` out of the list (those not in it are passed over).
    void remove(const FileEntryList& rows);

private:
    mutable std::mutex mLock;
    FileEntryList mRows;
};

} // namespace kalvio
