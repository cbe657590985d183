// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/StartNumberFormatter.h"

#include <QApplication>
#include <limits>

namespace kalvio
{

// Checks the text of a number field: validate turns the yes or no of isPartialStringValid into
// Acceptable or Invalid, with no Intermediate state. That check and leadingInteger share
// scanInteger, so both agree on where the number ends.
StartNumberFormatter::StartNumberFormatter(QObject* parent)
    : QValidator(parent), mBeeper([] { QApplication::beep(); })
{
}

QValidator::State StartNumberFormatter::validate(QString& input, int& pos) const
{
    Q_UNUSED(pos);
    return isPartialStringValid(input) ? Acceptable : Invalid;
}

bool StartNumberFormatter::isPartialStringValid(const QString& partial) const
{
    if (partial.isEmpty()) {
        return true;
    }
    // Tested before the shape, so "-5" and even "-5x" are refused without a sound, while a lone
    // "-" counts as 0 here and beeps below.
    if (leadingInteger(partial) < 0) {
        return false;
    }
    bool hasDigits = false;
    if (scanInteger(partial, &hasDigits) == partial.size() && hasDigits) {
        return true;
    }
    if (mBeeper) {
        mBeeper();
    }
    return false;
}

qint64 StartNumberFormatter::leadingInteger(const QString& text)
{
    bool hasDigits = false;
    const QString number = text.left(scanInteger(text, &hasDigits)).trimmed();
    if (!hasDigits) {
        return 0;
    }
    bool ok = false;
    // Only an optional sign and ASCII digits reach this point, so a failed conversion means
    // overflow, and the sign picks the end: twenty nines give the qint64 maximum.
    const qint64 value = number.toLongLong(&ok);
    if (ok) {
        return value;
    }
    return number.startsWith(QLatin1Char('-')) ? std::numeric_limits<qint64>::min()
                                               : std::numeric_limits<qint64>::max();
}

qsizetype StartNumberFormatter::scanInteger(const QString& text, bool* hasDigits)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace()) {
        ++i;
    }
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        ++i;
    }
    const qsizetype digitsStart = i;
    while (i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9')) {
        ++i;
    }
    *hasDigits = i > digitsStart;
    return i;
}

} // namespace kalvio
