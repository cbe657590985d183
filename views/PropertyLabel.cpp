// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/PropertyLabel.h"

#include "platform/TagLabels.h"

#include <QHash>
#include <mutex>

namespace kalvio
{

QString propertyLabel(const QString& key)
{
    static std::mutex mutex;
    static QHash<QString, QString> labels;
    std::lock_guard lock(mutex);
    auto found = labels.constFind(key);
    if (found != labels.constEnd()) {
        return found.value();
    }
    QString label = TagLabels::label(key);
    if (label.isEmpty()) {
        label = key;
    }
    labels.insert(key, label);
    return label;
}

} // namespace kalvio
