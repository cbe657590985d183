// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/ShownReason.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <vector>

namespace kalvio
{
namespace
{

// Every reason the decoders and the pipeline give, as they compose it; %1 to
// %4 stand for what each says about the file.
constexpr const char* kReasons[] = {
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "the colour profile \"%1\" cannot be applied"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "there is no picture to convert"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "not enough memory for the image"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason",
                      "the file is incomplete: it ends before its data does; %1"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "the HEIF file cannot be read (%1)"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "the HEIF file has no primary image (%1)"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "the HEIF image cannot be decoded (%1)"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "the image has no pixels (%1 x %2)"),
    QT_TRANSLATE_NOOP(
        "kalvio::ShownReason",
        "the image is %1 x %2 pixels (%3 megapixels), more than the %4 megapixels Kalvio decodes"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "the file cannot be read"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "the file is not an image Kalvio can read (%1)"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "the file cannot be opened: %1"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "the file cannot be read: %1"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "the JPEG header cannot be read (%1)"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason",
                      "the JPEG file is incomplete: it ends before its picture does"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "the JPEG data cannot be decoded (%1)"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason",
                      "the JPEG data is damaged (%1); parts of the picture may be wrong"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason",
                      "the PNG holds %1 bytes of compressed picture data where its %2 x %3 pixels "
                      "can need at most %4; it is not decoded"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "the file is not a readable %1 image (%2)"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "the file is not a readable %1 image (no valid size)"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason",
                      "the PNG file is incomplete: it ends before its last chunk (%1)"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "the %1 data cannot be decoded (%2)"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "camera raw support is not installed (%1)"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "the camera raw file cannot be read (%1)"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "the camera raw data cannot be decoded (%1)"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "the camera raw picture cannot be made (%1)"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "the camera raw picture has an unexpected layout"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason",
                      "the camera raw file holds no picture: its image data is missing"),
    QT_TRANSLATE_NOOP(
        "kalvio::ShownReason",
        "the camera raw data is damaged or cut short; parts of the picture may be wrong"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "this is a folder, not an image file"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "this is a pipe (FIFO), not an image file"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "this is a socket, not an image file"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "this is a device, not an image file"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "this is not a regular file"),
    QT_TRANSLATE_NOOP(
        "kalvio::ShownReason",
        "the file changed while Kalvio was reading it; optimize it again once it is complete"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "the file does not exist"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "the file is empty"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason",
                      "the file is larger than %1 GB, more than Kalvio reads"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "the file is not a readable CMYK TIFF image"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason",
                      "the TIFF data cannot be decoded (damaged or truncated)"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "the file is not a readable CIELab TIFF image"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "the TIFF data cannot be decoded (damaged)"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "the file is not a readable TIFF image"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "the TIFF data cannot be decoded (%1)"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "the folder cannot be read: %1"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason",
                      "it cannot be made as small as %1 bytes, even at the coarsest look"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "not enough memory to make it smaller"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "its output has %1 bytes, more than the limit of %2"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "the bitmap could not be made"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "the bitmap could not be made: %1"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "the source cannot be read again"),
    // The list of the types Kalvio reads, within "not an image Kalvio can
    // read (%1)".
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "%1 or camera raw"),
    QT_TRANSLATE_NOOP("kalvio::ShownReason", "%1 or camera raw (%2)"),
};

// One entry of kReasons in its two uses: the words that find the translation and the expression
// that recognises the finished text.
struct Pattern {
    // Points into kReasons, whose literals outlive every caller. It is passed to translate()
    // unchanged, because the source text is the lookup key.
    const char* text;
    // One capture group for each placeholder, numbered by position from the left. That equals the
    // placeholder's number only while each text introduces %1, %2, %3, %4 in that order; a
    // translation may reorder them.
    QRegularExpression match;
};

// Compiled on the first call and shared from then on; initialising a function's static is
// thread-safe, and the list is const afterwards. It holds no translated text, so nothing here
// needs rebuilding when the language changes. The entries keep the order of kReasons, which
// translateOne depends on.
const std::vector<Pattern>& patterns()
{
    static const std::vector<Pattern> all = [] {
        std::vector<Pattern> list;
        for (const char* text : kReasons) {
            // Reasons contain parentheses, dots and other characters with a meaning in
            // expressions, so the text is escaped first. That also puts a backslash before each
            // percent sign: "%1" becomes "\%1", the form the loop below looks for.
            QString expression = QRegularExpression::escape(QString::fromUtf8(text));
            // Four is the highest placeholder number in kReasons. A text with a fifth would need
            // this bound, the parts array and the switch in translateOne extended together.
            for (int n = 1; n <= 4; ++n) {
                // The group is lazy, so a part ends at the first place where the rest of the text
                // can still match; it may also be empty. "the image has no pixels (0 x 12)" gives
                // "0" and "12".
                expression.replace(QStringLiteral("\\%") + QString::number(n),
                                   QStringLiteral("(.*?)"));
            }
            // A library's message may end in a line break, which "$" would leave
            // out of the last part.
            list.push_back(
                {text, QRegularExpression(QLatin1Char('^') + expression + QStringLiteral("\\z"),
                                          QRegularExpression::DotMatchesEverythingOption)});
        }
        return list;
    }();
    return all;
}

// The translation of `reason` when it is one known text, with its parts put
// back; nothing when it is none.
std::optional<QString> translateOne(const QString& reason)
{
    // The first match wins, so a specific text must stand before a general one in kReasons: "the
    // JPEG data cannot be decoded (%1)" comes ahead of "the %1 data cannot be decoded (%2)", which
    // would match the same reason.
    for (const Pattern& pattern : patterns()) {
        const QRegularExpressionMatch match = pattern.match.match(reason);
        if (!match.hasMatch()) {
            continue;
        }
        // Looked up on each call, so it follows the translators installed now. Without a
        // translation Qt returns the source text, placeholders included, and the steps below still
        // work.
        const QString shown = QCoreApplication::translate("kalvio::ShownReason", pattern.text);
        // A part may be a reason itself ("cannot be read (the file is
        // incomplete: ...)"); each is shorter than the whole, so this ends.
        QString parts[4];
        // The index of the last group equals the number of placeholders, 0 for a text without any,
        // since group 0 is the whole match.
        const int count = std::min(match.lastCapturedIndex(), 4);
        for (int n = 1; n <= count; ++n) {
            // "the HEIF file cannot be read (the file is empty)" captures "the file is empty",
            // which is translated by itself and put into the translated frame. A part that is no
            // known reason, such as a library's message or a number, goes in as it came.
            parts[n - 1] = translateOne(match.captured(n)).value_or(match.captured(n));
        }
        // All at once, so a part that itself holds "%2" stays as it is.
        switch (count) {
        case 0:
            return shown;
        case 1:
            return shown.arg(parts[0]);
        case 2:
            return shown.arg(parts[0], parts[1]);
        case 3:
            return shown.arg(parts[0], parts[1], parts[2]);
        default:
            return shown.arg(parts[0], parts[1], parts[2], parts[3]);
        }
    }
    return std::nullopt;
}

// What show() finds in one pass, so that the text and the verdict on it cannot disagree.
struct Shown {
    QString text;
    // A known frame is enough: unknown words captured by a placeholder do not make it false.
    bool known = true; // every part was a known reason
};

// The reason whole, else part by part; unknown parts stay as they are.
Shown show(const QString& reason)
{
    // The whole must be tried before splitting, because some known texts contain "; " themselves,
    // such as "the file changed while Kalvio was reading it; optimize it again once it is
    // complete".
    if (std::optional<QString> whole = translateOne(reason)) {
        return {*whole, true};
    }
    QStringList parts = reason.split(QStringLiteral("; "));
    // A single part is the whole reason again, which has just failed to match, so it starts as
    // unknown. An empty reason ends here too, and stays empty.
    Shown shown{reason, parts.size() > 1};
    for (QString& part : parts) {
        std::optional<QString> translated = translateOne(part);
        // One unknown part makes the whole unknown, yet the others are still translated: "the file
        // is empty; abc" shows the first part translated, then "abc", with known false.
        shown.known = shown.known && translated.has_value();
        part = translated.value_or(part);
    }
    shown.text = parts.join(QStringLiteral("; "));
    return shown;
}

} // namespace

// Never fails: a reason that matches nothing comes back unchanged, so any text may be passed.
QString shownReason(const QString& reason)
{
    return show(reason).text;
}

// Depends on the wording in kReasons alone, not on whether a translation is installed. A reason
// reworded where it is composed, but not in kReasons, stops being known here.
bool isKnownReason(const QString& reason)
{
    return show(reason).known;
}

} // namespace kalvio
