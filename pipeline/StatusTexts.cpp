// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/StatusTexts.h"

#include "platform/TextLookup.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace kalvio
{

// Builds the texts for byte totals, from a plain size up to the HTML of the status line.
// completionTexts ties the steps together: formatNumber makes both figures, alignFigures pads them
// to one width, statusRun escapes and styles each with its label, and statusParagraph wraps the
// runs. The padding comes before the styling because it has to count the visible characters, and
// it lines up only in a fixed-pitch font.
QString StatusTexts::formatNumber(uint64_t bytes)
{
    if (bytes < 1024) {
        return tr("%1 bytes").arg(bytes);
    }
    // The 64-bit range ends just below 16 EB, so the last unit is enough.
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = double(bytes) / 1024.0;
    size_t unit = 0;
    // Rounded as shown: 1023.96 KB is "1.0 MB", not "1024 KB".
    while (unit + 1 < std::size(units) && (value >= 1024 || std::round(value) >= 1024)) {
        value /= 1024.0;
        ++unit;
    }
    // A tenth below 10, where whole units would hide what people compare
    // (1.4 MB against 1.2 MB); whole units above, as file managers show them.
    const bool tenths = std::round(value * 10) < 100;
    const QString number = tenths ? QLocale().toString(std::round(value * 10) / 10, 'f', 1)
                                  : QString::number(static_cast<qulonglong>(std::llround(value)));
    return QStringLiteral("%1 %2").arg(number, QLatin1String(units[unit]));
}

namespace
{

QString richText(const QString& text)
{
    // Escaping comes first; the other way round, the inserted tags would be escaped and shown as
    // text.
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br />"));
}

} // namespace

// AppKit's size 12 is 12 device-independent pixels, hence px rather than pt.
// The shadow under the number has no rich-text equivalent and is left out.
QString StatusTexts::statusRun(const QString& label, const QString& number)
{
    // Both values go into one arg call, so a %2 inside the label is not taken for a place marker.
    return QStringLiteral("<span style=\"color:#000000; font-weight:bold; font-size:12px;\">%1"
                          "</span><span style=\"font-family:monospace; font-size:12px;\">%2</span>")
        .arg(richText(label), richText(number));
}

QString StatusTexts::statusParagraph(const QString& runs)
{
    return QStringLiteral("<p align=\"right\" style=\"margin-top:0px; margin-bottom:1px; "
                          "white-space:pre;\">%1</p>")
        .arg(runs);
}

std::pair<QString, QString> StatusTexts::alignFigures(const QString& first, const QString& second)
{
    const qsizetype width = std::max(first.size(), second.size());
    const auto pad = [width](const QString& text) {
        return QString(width - text.size(), QLatin1Char(' ')) + text;
    };
    return {pad(first), pad(second)};
}

CompletionTexts StatusTexts::completionTexts(int64_t batchSaved, int64_t storedTotal,
                                             qsizetype fileCount)
{
    // storedTotal must not contain this batch yet, or it would count twice.
    const auto [batch, allTime] =
        alignFigures(formatNumber(static_cast<uint64_t>(batchSaved)),
                     formatNumber(static_cast<uint64_t>(batchSaved + storedTotal)));
    CompletionTexts texts;
    texts.batchText = batch;
    texts.allTimeText = allTime;
    // The line break that opens the second label splits the one paragraph into two lines.
    texts.statusHtml = statusParagraph(statusRun(tr("\tBatch saved: "), batch) +
                                       statusRun(tr("\n\tAll time: "), allTime));
    texts.noticeTitle = QStringLiteral("Kalvio");
    texts.noticeSubtitle = fileCount == 1 ? tr("Finished processing 1 file.")
                                          : TextLookup::fill(tr("Finished processing %d files."),
                                                             {QString::number(fileCount)});
    texts.noticeText =
        TextLookup::fill(tr("\tBatch saved: %@, All time saved: %@"), {batch, allTime});
    return texts;
}

} // namespace kalvio
