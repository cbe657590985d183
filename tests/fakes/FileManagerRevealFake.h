// SPDX-License-Identifier: GPL-3.0-or-later
// For tests: keeps the paths of every reveal, as text. Thread-safe.
#pragma once

#include "platform/FileManagerReveal.h"
#include "platform/FilePath.h"

#include <QList>
#include <QStringList>
#include <mutex>

namespace kalvio
{

class FileManagerRevealFake : public FileManagerReveal
{
public:
    void reveal(const PathList& paths) override
    {
        QStringList texts;
        for (const std::filesystem::path& path : paths) {
            texts << displayPath(path);
        }
        std::lock_guard lock(mMutex);
        mReveals.append(texts);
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
