// SPDX-License-Identifier: GPL-3.0-or-later
// The full text form of a properties dictionary for the log: nested maps in
// braces with "key = value;" entries, lists in parentheses, one entry a line
// and four spaces per level. Any thread.
#pragma once

#include <QString>
#include <QVariant>

namespace kalvio
{

class VariantDescription
{
public:
    static QString describe(const QVariant& value, int level = 0);

private:
    static QString describeMap(const QVariantMap& map, int level);
    static QString describeList(const QVariantList& list, int level);
    static QString describeScalar(const QVariant& value);
};

} // namespace kalvio
