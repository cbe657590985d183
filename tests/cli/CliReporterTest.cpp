// SPDX-License-Identifier: GPL-3.0-or-later
// How the tool formats one photo's outcome: the same outcome the window's rows
// show, so a failure there is a failure here.
#include "cli/CliReporter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace kalvio;

namespace
{

// Builds photo outcomes by hand, with no files read or photos processed, and checks the text and
// JSON that CliReporter makes of them. Failures are compared both as plain error text and as
// fields of the JSON line, which is parsed back so that its layout does not matter. A successful
// outcome is then followed through its own line and a one-file batch summary, which must show the
// same percentage.
PhotoOutcome failure(PhotoOutcome::Failure kind, const QString& reason)
{
    PhotoOutcome o;
    o.source = "/photos/a.jpg";
    o.before = 1000;
    o.failure = kind;
    o.reason = reason;
    return o;
}

QJsonObject json(const PhotoOutcome& o)
{
    return QJsonDocument::fromJson(CliReporter::jsonLine(o).toUtf8()).object();
}

} // namespace

TEST(CliReporter, EveryFailureIsReportedAsFailedWithItsReason)
{
    struct Case {
        PhotoOutcome outcome;
        QString error;
    };
    // With an engine text present, the error is that text followed by the reason in parentheses,
    // instead of a fixed prefix and the reason.
    PhotoOutcome notWritten = failure(PhotoOutcome::Failure::NotWritten, "No space left on device");
    notWritten.engineText = QStringLiteral("Error: failed to write (already exists?) /out/a.jpg");
    PhotoOutcome incomplete = failure(PhotoOutcome::Failure::Unreadable, "the file is incomplete");
    incomplete.incomplete = true;
    for (const Case& c :
         {Case{failure(PhotoOutcome::Failure::CopyFailed, "No such file or directory"),
               "copy failed: No such file or directory"},
          Case{notWritten, "Error: failed to write (already exists?) /out/a.jpg (No space left on "
                           "device)"},
          Case{incomplete, "Unable to read image: the file is incomplete"},
          Case{failure(PhotoOutcome::Failure::OutputUnreadable, "Permission denied"),
               "get attributes: Permission denied"}}) {
        SCOPED_TRACE(c.error.toStdString());
        EXPECT_EQ(CliReporter::errorText(c.outcome), c.error);
        const QJsonObject line = json(c.outcome);
        EXPECT_EQ(line.value("status").toString(), QStringLiteral("failed"));
        EXPECT_EQ(line.value("error").toString(), c.error);
        // A missing key would read as undefined, for which isNull() is false, so the line must
        // contain these keys with an explicit null.
        EXPECT_TRUE(line.value("output").isNull());
        EXPECT_TRUE(line.value("bytesAfter").isNull());
        EXPECT_EQ(line.value("saving").toInt(), 0);
        EXPECT_EQ(line.value("incomplete").toBool(), c.outcome.incomplete);
    }
}

TEST(CliReporter, TheTextLineShowsTheOutcomesSaving)
{
    PhotoOutcome o;
    o.source = "/photos/big.jpg";
    o.output = "/out/big_optimized.jpg";
    o.status = PhotoOutcome::Status::Optimized;
    // The saving is 1008510 of 2270597 bytes, about 44.4 percent, yet 45 is expected: the numbers
    // would catch a change to rounding to the nearest percent.
    o.before = 2270597;
    o.after = 1262087;
    o.savingPercent = savingPercent(o.before, o.after);
    EXPECT_TRUE(CliReporter::textLine(o).contains(QStringLiteral("-45%")))
        << CliReporter::textLine(o).toStdString();
    // Only the file count and byte totals are set here, so the summary's 45 percent has to come
    // from those totals, not from the outcome's savingPercent.
    BatchSummary summary;
    summary.files = 1;
    summary.before = o.before;
    summary.after = o.after;
    EXPECT_TRUE(CliReporter::summaryText(summary).contains(QStringLiteral("(45%)")))
        << CliReporter::summaryText(summary).toStdString();
}
