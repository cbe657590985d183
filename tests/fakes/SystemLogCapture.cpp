// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakes/SystemLogCapture.h"

#include "platform/SystemLog.h"

namespace kalvio
{

// Hooks into the system log and appends each line to a list under a mutex that the readers take
// too. The hook holds this object's address, so the destructor puts an empty one in its place.
SystemLogCapture::SystemLogCapture()
{
    SystemLog::setHook([this](const QString& line) {
        std::lock_guard lock(mMutex);
        mLines.append(line);
    });
}

SystemLogCapture::~SystemLogCapture()
{
    SystemLog::setHook({});
}

QStringList SystemLogCapture::lines() const
{
    std::lock_guard lock(mMutex);
    return mLines;
}

int SystemLogCapture::count(const QString& line) const
{
    std::lock_guard lock(mMutex);
    // Counts entries equal to the whole text, not those that merely contain it.
    return static_cast<int>(mLines.count(line));
}

void SystemLogCapture::clear()
{
    std::lock_guard lock(mMutex);
    mLines.clear();
}

} // namespace kalvio
