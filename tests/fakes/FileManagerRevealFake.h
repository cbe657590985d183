// SPDX-License-Identifier: GPL-3.0-or-later
// For tests: keeps the paths of every reveal. Thread-safe.
#pragma once

#include "platform/FileManagerReveal.h"

#include <QList>
#include <mutex>

namespace kalvio
{

class FileManagerRevealFake : public FileManagerReveal
{
public:
    void reveal(const QStringList& paths) override
    {
        std::lock_guard lock(mMutex);
        mReveals.append(paths);
    }
    QList<QStringList> reveals() const
    {
        std::lock_guard lock(mMutex);
        return mReveals;
    }

private:
    mutable std::mutex mMutex;
    QList<QStringList> mReveals;
};

} // namespace kalvio
