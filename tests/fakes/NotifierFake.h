// SPDX-License-Identifier: GPL-3.0-or-later
// For tests: keeps every notice instead of showing it. Thread-safe.
#pragma once

#include "platform/Notifier.h"

#include <QList>
#include <mutex>

namespace kalvio
{

class NotifierFake : public Notifier
{
public:
    struct Notice {
        QString title;
        QString subtitle;
        QString text;
    };

    void post(const QString& title, const QString& subtitle, const QString& text) override
    {
        std::lock_guard lock(mMutex);
        mNotices.append({title, subtitle, text});
    }
    QList<Notice> notices() const
    {
        std::lock_guard lock(mMutex);
        return mNotices;
    }

private:
    mutable std::mutex mMutex;
    QList<Notice> mNotices;
};

} // namespace kalvio
