// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextLookup.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace kalvio;

// Checks that printf-style placeholders are filled from a list of texts, from left to right and
// whatever their type letter. A placeholder without an argument becomes empty, a spare argument is
// ignored, %% gives one percent sign and Qt's own %1 is left alone.
TEST(TextLookup, FillsPrintfPlaceholdersInOrder)
{
    const struct {
        const char* format;
        QStringList args;
        const char* expected;
    } cases[] = {
        {"Finished processing %d files.", {"6"}, "Finished processing 6 files."},
        {"\tBatch saved: %@, All time saved: %@",
         {"   0", "12 MB"},
         "\tBatch saved:    0, All time saved: 12 MB"},
        {"%ld KB and %lld and %s", {"1", "2", "3"}, "1 KB and 2 and 3"},
        {"%d%%", {"55"}, "55%"},
        {"%@ %@", {"only"}, "only %@"},
        {"no placeholders", {"x"}, "no placeholders"},
        {"%1 stays", {"x"}, "%1 stays"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextLookup::fill(QString::fromUtf8(c.format), c.args),
                  QString::fromUtf8(c.expected))
            << c.format;
    }
}

TEST(TextLookup, AnArgumentIsNeverFilledAgain)
{
    // Filling the first match again and again would put b into the inserted %@ and give "b and
    // %@".
    EXPECT_EQ(
        TextLookup::fill(QStringLiteral("%@ and %@"), {QStringLiteral("%@"), QStringLiteral("b")}),
        QStringLiteral("%@ and b"));
}

TEST(TextLookup, WithoutTranslationsTheEnglishTextIsTheText)
{
    EXPECT_EQ(QCoreApplication::translate("StatusTexts", "\tBatch saved: "),
              QStringLiteral("\tBatch saved: "));
}
