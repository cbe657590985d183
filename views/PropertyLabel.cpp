// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/PropertyLabel.h"

#include "imageio/TagLabels.h"

#include <QCoreApplication>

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

// Not cached: the language may change while the program runs, and a
// lookup costs less than the strip's drawing.
QString propertyLabel(const QString& key)
{
    const QString label = TagLabels::label(key);
    if (label.isEmpty()) {
        return key;
    }
    return QCoreApplication::translate("kalvio::PropertyLabel", label.toUtf8().constData());
}

} // namespace kalvio
