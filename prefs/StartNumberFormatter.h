// SPDX-License-Identifier: GPL-3.0-or-later
// The zip start-number field's check while the user types: an empty text or a
// whole number (leading white space, an optional sign, digits, nothing after)
// is accepted; a negative number is refused silently; anything else is
// refused with the alert sound. A refused edit leaves the field's previous
// text. It never proposes a replacement text.
//
// Threads: main thread (it belongs to a field).
#pragma once

#include <QValidator>
#include <QtGlobal>
#include <functional>

namespace kalvio
{

class StartNumberFormatter : public QValidator
{
    Q_OBJECT
public:
    using Beeper = std::function<void()>;

    explicit StartNumberFormatter(QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;
    // The check itself, on the whole partial text.
    bool isPartialStringValid(const QString& partial) const;

    // Replaces the alert sound (tests count it).
    void setBeeper(Beeper beeper) { mBeeper = std::move(beeper); }

    // The leading whole number of `text`: white space skipped, an optional
    // sign, digits; the rest ignored; 0 without digits; saturated at the ends
    // of qint64. Callable from any thread.
    static qint64 leadingInteger(const QString& text);

private:
    // Length of the white space, sign and digits that open `text`, and whether
    // any digit was among them.
    static qsizetype scanInteger(const QString& text, bool* hasDigits);

    Beeper mBeeper;
};

} // namespace kalvio
