// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/VariantDescription.h"

#include "views/PictureInfoLines.h"

#include <QRegularExpression>

namespace kalvio
{

namespace
{

// Turns a nested QVariant into indented text. describe() picks the form by type; maps and lists
// call it again for their children one level deeper, and scalars end the recursion. An opening
// bracket gets no indent of its own because it continues the parent's line, while the closing one
// is indented to the level of the container.
QString indent(int level)
{
    return QString(level * 4, QLatin1Char(' '));
}

// Texts are quoted unless they are a plain word, so that spaces and
// punctuation in a value stay readable.
QString quotedIfNeeded(const QString& text)
{
    // The pattern needs at least one character, so an empty text is quoted. "-0.5" stays plain,
    // while "1/3" is quoted for its slash.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.+-]+$"));
    if (plain.match(text).hasMatch()) {
        return text;
    }
    QString escaped = text;
    // Backslashes go first; otherwise those added in front of quotes would be doubled as well.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

QString VariantDescription::describe(const QVariant& value, int level)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
        return describeMap(value.toMap(), level);
    case QMetaType::QVariantList:
        return describeList(value.toList(), level);
    default:
        return describeScalar(value);
    }
}

QString VariantDescription::describeMap(const QVariantMap& map, int level)
{
    QString text = QStringLiteral("{\n");
    // QVariantMap iterates in ascending key order, so equal maps give the same text. An empty map
    // still takes two lines, one per brace.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        text += indent(level + 1) + quotedIfNeeded(it.key()) + QStringLiteral(" = ") +
                describe(it.value(), level + 1) + QStringLiteral(";\n");
    }
    return text + indent(level) + QLatin1Char('}');
}

QString VariantDescription::describeList(const QVariantList& list, int level)
{
    QString text = QStringLiteral("(\n");
    for (qsizetype i = 0; i < list.size(); ++i) {
        text += indent(level + 1) + describe(list.at(i), level + 1);
        // Commas separate list items, so the last has none, unlike map entries, which each end in
        // a semicolon.
        text += (i + 1 < list.size()) ? QStringLiteral(",\n") : QStringLiteral("\n");
    }
    return text + indent(level) + QLatin1Char(')');
}

QString VariantDescription::describeScalar(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString) {
        return quotedIfNeeded(value.toString());
    }
    if (value.typeId() == QMetaType::QByteArray) {
        // Two hex digits per byte: the bytes 1 and 255 give <01ff>.
        return QLatin1Char('<') + QString::fromLatin1(value.toByteArray().toHex()) +
               QLatin1Char('>');
    }
    return quotedIfNeeded(PictureInfoLines::numberText(value));
}

} // namespace kalvio
