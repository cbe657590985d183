// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextLookup.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>

namespace kalvio
{

bool TextLookup::installTranslations(QCoreApplication& app)
{
    // Qt's own words (the file dialog's labels, standard buttons) follow the
    // language too, where the system has Qt's translations.
    auto* qtTexts = new QTranslator(&app);
    // A translator must live as long as it is installed; the application as its parent sees to
    // that and deletes it at the end.
    if (qtTexts->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qtTexts);
    } else {
        delete qtTexts;
    }
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(), QStringLiteral("kalvio"), QStringLiteral("_"),
                          QStringLiteral(":/i18n"))) {
        delete translator;
        // Only the program's own texts decide the result: Qt's may be installed already when this
        // returns false.
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

QString TextLookup::fill(const QString& format, const QStringList& args)
{
    // "%%" is matched as a pair, so "100%%d" gives "100%d" and takes no argument.
    static const QRegularExpression placeholder(QStringLiteral("%(%|@|ll[du]|l[du]|[dius])"));
    QString result;
    qsizetype last = 0;
    qsizetype next = 0;
    auto it = placeholder.globalMatch(format);
    while (it.hasNext()) {
        const auto match = it.next();
        result += format.mid(last, match.capturedStart() - last);
        if (match.captured(1) == QLatin1String("%")) {
            result += QLatin1Char('%');
        } else if (next < args.size()) {
            // The search runs over the format and not over the result, so an argument that
            // contains "%d" is inserted as it is.
            result += args.at(next++);
        } else {
            result += match.captured(0);
        }
        last = match.capturedEnd();
    }
    // With no placeholder `last` is still 0 and the whole format comes back; surplus arguments are
    // ignored.
    return result + format.mid(last);
}

} // namespace kalvio
