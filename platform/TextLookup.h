// SPDX-License-Identifier: GPL-3.0-or-later
// The localization table: texts shown to the user are looked up with their
// English text as the key and the fallback. Classes declare
// Q_DECLARE_TR_FUNCTIONS and call tr(); this class installs the optional Qt
// translation files and fills looked-up texts that keep their printf
// placeholders in their keys (e.g. "Finished processing %d files.").
#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

namespace kalvio
{

class TextLookup
{
public:
    // Loads ":/i18n/kalvio_<locale>.qm" when the resources carry one; without it
    // every text stays English. Call once on the main thread after creating the
    // application object.
    static bool installTranslations(QCoreApplication& app);

    // Fills a format like printf: each of %@ %d %i %u %ld %lld %lu %llu %s takes
    // the next argument as text, "%%" gives "%". Missing arguments leave their
    // placeholder as it is. Callable from any thread.
    static QString fill(const QString& format, const QStringList& args);
};

} // namespace kalvio
