// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/PropertyLabel.h"

#include "imageio/TagLabels.h"

#include <QCoreApplication>
#include <QHash>
#include <mutex>

namespace kalvio
{

namespace
{

// The labels the information strip shows, for the translation tools; every
// label goes through the translation, these are the ones that have one.
[[maybe_unused]] const char* const kStripLabels[] = {
    QT_TRANSLATE_NOOP("kalvio::PropertyLabel", "Model"),
    QT_TRANSLATE_NOOP("kalvio::PropertyLabel", "Lens Model"),
    QT_TRANSLATE_NOOP("kalvio::PropertyLabel", "Max Aperture Value"),
    QT_TRANSLATE_NOOP("kalvio::PropertyLabel", "Focal Length In 35mm Film"),
};

} // namespace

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
    } else {
        label = QCoreApplication::translate("kalvio::PropertyLabel", label.toUtf8().constData());
    }
    labels.insert(key, label);
    return label;
}

} // namespace kalvio
