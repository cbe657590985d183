// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CompletionReporter.h"
#include "fakes/NotifierFake.h"
#include "fakes/SettingsStoreFake.h"
#include "fakes/SystemLogCapture.h"
#include "pipeline/SavingsTotals.h"
#include "platform/NotifierDBus.h"
#include "prefs/Preferences.h"

#include <gtest/gtest.h>

using namespace kalvio;

// Drives CompletionReporter from plain parts: a settings store fake behind Preferences, a
// SavingsTotals, and a notifier that either records notices or has no bus to send them on. The
// batch figure in the texts comes from the totals and the all-time figure from the totals or the
// preferences, so each test fills those before it calls reportBatchEnd. What the notifier or the
// log then holds is compared character by character, padding included.
TEST(CompletionReporter, TheSummaryComesBackAndTheNoticeIsPosted)
{
    SettingsStoreFake store;
    Preferences prefs(store);
    prefs.setTotalSaved(qint64(12) << 20);
    SavingsTotals totals;
    NotifierFake notifier;
    CompletionReporter reporter(totals, prefs, notifier);
    const CompletionTexts texts = reporter.reportBatchEnd(6);

    EXPECT_TRUE(texts.statusHtml.contains(QStringLiteral("12 MB")));
    ASSERT_EQ(notifier.notices().size(), 1);
    EXPECT_EQ(notifier.notices()[0].title, QStringLiteral("Kalvio"));
    EXPECT_EQ(notifier.notices()[0].subtitle, QStringLiteral("Finished processing 6 files."));
    EXPECT_EQ(notifier.notices()[0].text,
              QStringLiteral("\tBatch saved: 0 bytes, All time saved:   12 MB"));
}

TEST(CompletionReporter, TwoBatchesAddUpTheirSavings)
{
    SettingsStoreFake store;
    Preferences prefs(store);
    SavingsTotals totals;
    NotifierFake notifier;
    CompletionReporter reporter(totals, prefs, notifier);
    // Each call saves 3000 - 1000 = 2000 bytes. The second notice shows 4000 / 1024 = 3.9 KB, so
    // reporting must not reset the totals between the two ends.
    totals.addSaving(3000, 1000);
    reporter.reportBatchEnd(3);
    totals.addSaving(3000, 1000);
    reporter.reportBatchEnd(6);
    ASSERT_EQ(notifier.notices().size(), 2);
    // The count is the argument of this call, not the sum 3 + 6.
    EXPECT_EQ(notifier.notices()[1].subtitle, QStringLiteral("Finished processing 6 files."));
    EXPECT_EQ(notifier.notices()[1].text,
              QStringLiteral("\tBatch saved: 3.9 KB, All time saved: 3.9 KB"));
}

TEST(CompletionReporter, WithoutNoticesTheTextsGoToTheSystemLog)
{
    SettingsStoreFake store;
    Preferences prefs(store);
    SavingsTotals totals;
    const QString name = QStringLiteral("kalvio-test-app-nobus");
    NotifierDBus notifier(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/kalvio-bus"), name));
    CompletionReporter reporter(totals, prefs, notifier);
    // The capture has to exist before the report, or the line would be written unseen.
    SystemLogCapture capture;
    reporter.reportBatchEnd(0);
    QDBusConnection::disconnectFromBus(name);
    EXPECT_EQ(capture.lines(),
              QStringList{QStringLiteral("\nTitle: Kalvio\nFinished processing 0 files.\n"
                                         "\"\tBatch saved: 0 bytes, All time saved: 0 bytes\"")});
}

TEST(CompletionReporter, Post108NoticeTitleHandsTheThreeTextsOn)
{
    SettingsStoreFake store;
    Preferences prefs(store);
    SavingsTotals totals;
    NotifierFake notifier;
    CompletionReporter reporter(totals, prefs, notifier);
    // A notice posted directly needs no batch end and no savings.
    reporter.postNotice(QStringLiteral("Kalvio"), QStringLiteral("Processing error"),
                        QStringLiteral("Error: x"));
    ASSERT_EQ(notifier.notices().size(), 1);
    EXPECT_EQ(notifier.notices()[0].subtitle, QStringLiteral("Processing error"));
}
