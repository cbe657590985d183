// SPDX-License-Identifier: GPL-3.0-or-later
// The status texts that need no window: byte counts, the styled status
// summary (Qt rich text for a QLabel or QTextDocument), the alignment of the
// two totals and the completion notice's texts. Pure functions; callable from
// any thread (no QTextDocument or font is touched).
#pragma once

#include <QCoreApplication>
#include <QString>
#include <cstdint>
#include <utility>

namespace kalvio
{

// What the end of a batch shows and posts.
struct CompletionTexts {
    QString batchText;   // aligned: leading spaces included
    QString allTimeText; // aligned
    QString statusHtml;  // the two-line summary for the status line
    QString noticeTitle;
    QString noticeSubtitle;
    QString noticeText;
};

class StatusTexts
{
    Q_DECLARE_TR_FUNCTIONS(StatusTexts)

public:
    // Sizes as people read them, in 1024-based units: "1023 bytes", "1.0 KB",
    // "9.9 KB", "937 KB", "1.9 MB", "12 MB" (a tenth below 10 units, whole
    // units above), the decimal sign the locale's ("1,9 MB" in German).
    static QString formatNumber(uint64_t bytes);

    // The label (bold system font, black) followed by the number (fixed-pitch
    // font), both 12 px, as rich-text runs; a line break in either becomes a
    // line break. Put one or more of them in statusParagraph to show them.
    static QString statusRun(const QString& label, const QString& number);
    // The right-aligned paragraph the runs share (white space kept, so the
    // labels' tabs stay).
    static QString statusParagraph(const QString& runs);

    // Prefixes the shorter text with spaces so both end in the same column.
    // Beyond a run of nine spaces the prefix simply grows.
    static std::pair<QString, QString> alignFigures(const QString& first, const QString& second);

    // The end-of-batch texts: `batchSaved` is the totals' batch
    // figure, `storedTotal` the preferences' totalSaved, `fileCount` the rows
    // in the file list.
    static CompletionTexts completionTexts(int64_t batchSaved, int64_t storedTotal,
                                           qsizetype fileCount);
};

} // namespace kalvio
