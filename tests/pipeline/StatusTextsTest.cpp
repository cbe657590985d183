// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/StatusTexts.h"

#include <QLocale>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <gtest/gtest.h>

using namespace kalvio;

namespace
{

// The runs as a QLabel or QTextDocument shows them, fragment by fragment.
struct TextRun {
    QString text;
    QTextCharFormat format;
};

// A fragment is a stretch of text in one character format, so each change of format within a block
// starts a new run.
QList<TextRun> runsOf(const QTextDocument& document)
{
    QList<TextRun> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            runs.append({it.fragment().text(), it.fragment().charFormat()});
        }
    }
    return runs;
}

} // namespace

// Sizes as people read them: close sizes stay apart (the default's
// 1,262,087 bytes against Same look's 1,432,911), and the decimal sign is
// the locale's.
TEST(StatusTexts, FormatNumberTable)
{
    // Units step by 1024, with one decimal below 10 and none from there on. 10188 / 1024 is 9.949
    // and gives 9.9, while 10189 / 1024 is 9.9502, which would round to 10.0 and so loses its
    // decimal. 1048575 would round to 1024 KB and moves up to 1.0 MB instead.
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0 bytes"},         {1023, "1023 bytes"},
        {1024, "1.0 KB"},       {2047, "2.0 KB"},
        {10188, "9.9 KB"},      {10189, "10 KB"},
        {959'488, "937 KB"},    {1048575, "1.0 MB"},
        {1'262'087, "1.2 MB"},  {1'432'911, "1.4 MB"},
        {2'006'177, "1.9 MB"},  {12 * 1048576 + 1048575, "13 MB"},
        {1073741824, "1.0 GB"}, {uint64_t{5} << 40, "5.0 TB"},
        {UINT64_MAX, "16 EB"},
    };
    // A default-constructed QLocale is a copy of the current default. That default is shared by
    // the whole process, so it is put back at the end, or later tests would format numbers in
    // German.
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    for (const auto& [bytes, expected] : cases) {
        EXPECT_EQ(StatusTexts::formatNumber(bytes), QString::fromLatin1(expected)) << bytes;
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(StatusTexts::formatNumber(2'006'177), QStringLiteral("1,9 MB"));
    // A figure without decimals reads the same in both locales.
    EXPECT_EQ(StatusTexts::formatNumber(959'488), QStringLiteral("937 KB"));
    QLocale::setDefault(before);
}

TEST(StatusTexts, AlignmentCases)
{
    // The shorter figure gets leading spaces until both have the same number of characters: "1 KB"
    // has four and "1023 KB" seven, so three spaces go in front.
    const struct {
        const char* batch;
        const char* allTime;
        const char* alignedBatch;
        const char* alignedAllTime;
    } cases[] = {
        {"0", "0", "0", "0"},
        {"0", "12 MB", "    0", "12 MB"},
        {"1023", "5 MB", "1023", "5 MB"},
        {"1 KB", "1023 KB", "   1 KB", "1023 KB"},
        {"12 MB", "1 GB", "12 MB", " 1 GB"},
        // Beyond a run of nine spaces the prefix simply grows.
        {"1", "12345678901 GB", "             1", "12345678901 GB"},
    };
    for (const auto& c : cases) {
        const auto [batch, allTime] =
            StatusTexts::alignFigures(QString::fromLatin1(c.batch), QString::fromLatin1(c.allTime));
        EXPECT_EQ(batch, QString::fromLatin1(c.alignedBatch)) << c.batch << " / " << c.allTime;
        EXPECT_EQ(allTime, QString::fromLatin1(c.alignedAllTime)) << c.batch << " / " << c.allTime;
        // Equal length is enough to line the figures up only in a fixed-width font, which the
        // status summary test below checks for.
        EXPECT_EQ(batch.size(), allTime.size());
    }
}

TEST(StatusTexts, AFirstBatchThatSavesNothing)
{
    // The arguments are the bytes this run saved, the total stored before it, and the number of
    // files.
    const CompletionTexts texts = StatusTexts::completionTexts(0, 0, 3);
    EXPECT_EQ(texts.batchText, QStringLiteral("0 bytes"));
    EXPECT_EQ(texts.allTimeText, QStringLiteral("0 bytes"));
    EXPECT_EQ(texts.noticeTitle, QStringLiteral("Kalvio"));
    EXPECT_EQ(texts.noticeSubtitle, QStringLiteral("Finished processing 3 files."));
    EXPECT_EQ(texts.noticeText, QStringLiteral("\tBatch saved: 0 bytes, All time saved: 0 bytes"));
}

TEST(StatusTexts, TheNoticeCarriesTheAlignedFiguresAndTheWholeListsCount)
{
    const CompletionTexts texts = StatusTexts::completionTexts(0, qint64(12) << 20, 6);
    EXPECT_EQ(texts.noticeSubtitle, QStringLiteral("Finished processing 6 files."));
    // "12 MB" is two characters shorter than "0 bytes", so two spaces of padding follow the one
    // after the colon.
    EXPECT_EQ(texts.noticeText, QStringLiteral("\tBatch saved: 0 bytes, All time saved:   12 MB"));
}

TEST(StatusTexts, TheAllTimeFigureIsTheStoredTotalPlusThisRun)
{
    // A run that saved 3 MB with 10 MB stored: 13 MB all time.
    const CompletionTexts texts =
        StatusTexts::completionTexts(qint64(3) << 20, qint64(10) << 20, 1);
    // The stored total must not include this run yet, or its 3 MB would count twice. "3.0 MB" is
    // one character longer than "13 MB", hence the single space in front of the latter.
    EXPECT_EQ(texts.batchText, QStringLiteral("3.0 MB"));
    EXPECT_EQ(texts.allTimeText, QStringLiteral(" 13 MB"));
}

TEST(StatusTexts, TheStatusSummaryShowsTwoRightAlignedLines)
{
    const CompletionTexts texts = StatusTexts::completionTexts(0, qint64(12) << 20, 6);
    QTextDocument document;
    document.setHtml(texts.statusHtml);
    // HTML normally collapses tabs and runs of spaces. Reading the text back from a parsed
    // document shows that the padding survives.
    EXPECT_EQ(document.toPlainText(),
              QStringLiteral("\tBatch saved: 0 bytes\n\tAll time:   12 MB"));
    EXPECT_TRUE(document.begin().blockFormat().alignment() & Qt::AlignRight);

    const QList<TextRun> runs = runsOf(document);
    // A label and a figure for each of the two lines. With an empty list the loop below would
    // check nothing and still pass.
    ASSERT_GE(runs.size(), 4);
    for (const TextRun& run : runs) {
        // The colon tells the two kinds of run apart, as the figures contain none.
        const bool isLabel = run.text.contains(QLatin1Char(':'));
        if (isLabel) {
            EXPECT_EQ(run.format.fontWeight(), QFont::Bold) << run.text.toStdString();
            EXPECT_EQ(run.format.foreground().color(), QColor(Qt::black));
        } else {
            EXPECT_TRUE(
                run.format.fontFamilies().toStringList().contains(QStringLiteral("monospace")))
                << run.text.toStdString();
            EXPECT_NE(run.format.fontWeight(), QFont::Bold);
        }
        EXPECT_EQ(run.format.intProperty(QTextFormat::FontPixelSize), 12);
    }
}

TEST(StatusTexts, MakeStatusStrEscapesItsTexts)
{
    QTextDocument document;
    document.setHtml(StatusTexts::statusParagraph(
        StatusTexts::statusRun(QStringLiteral("<b>&label"), QStringLiteral("1 < 2"))));
    // Unescaped, the "<b>" would be taken as a tag and vanish from the plain text. Label and
    // figure follow each other without a separator.
    EXPECT_EQ(document.toPlainText(), QStringLiteral("<b>&label1 < 2"));
}
