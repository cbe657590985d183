// SPDX-License-Identifier: GPL-3.0-or-later
// System notices (the desktop's notification centre): a title, a subtitle and
// an informative text. post() may be called from any thread, the worker's
// included, and never blocks for long.
#pragma once

#include <QString>

namespace kalvio
{

class Notifier
{
public:
    virtual ~Notifier() = default;

    virtual void post(const QString& title, const QString& subtitle, const QString& text) = 0;

    // The system-log line that stands in for a notice where none can be shown:
    // "\nTitle: %@\n%@\n\"%@\"".
    static QString fallbackLine(const QString& title, const QString& subtitle, const QString& text)
    {
        return QStringLiteral("\nTitle: %1\n%2\n\"%3\"").arg(title, subtitle, text);
    }
};

} // namespace kalvio
