// SPDX-License-Identifier: GPL-3.0-or-later
// What a row shows, from its outcome alone: one table of outcomes, one row of
// texts each, so a failure can never show a path or a success an error.
#include "app/RowTexts.h"
#include "platform/FixedTexts.h"

#include <gtest/gtest.h>

using namespace kalvio;

namespace
{

using Failure = PhotoOutcome::Failure;
using Status = PhotoOutcome::Status;

// Only Optimized and Kept outcomes get an output path, a new size, a saving and a time. Failed and
// Stopped ones keep the defaults of PhotoOutcome for these fields, which is what the dashes and
// the empty output in the table rest on.
PhotoOutcome outcome(Status status, Failure failure = Failure::None)
{
    PhotoOutcome o;
    o.source = "/p/a.jpg";
    o.status = status;
    o.failure = failure;
    // 3 << 20 is 3,145,728 bytes. The table test expects it as "3.0 MB" on every row, so an MB
    // here is 1024 × 1024 bytes.
    o.before = 3 << 20;
    if (status == Status::Optimized || status == Status::Kept) {
        o.output = "/o/a_optimized.jpg";
        o.after = 1 << 20;
        // Going from 3 MB to 1 MB saves two thirds, 66.7 percent, written here by hand as 67. A
        // Kept outcome has the same two sizes but 0, and its row must read "0%", so a text worked
        // out again from the sizes would fail.
        o.savingPercent = status == Status::Optimized ? 67 : 0;
        o.seconds = 0.5;
    }
    return o;
}

// Builds the row through PhotoRow::stateOf() instead of setting a state by hand, so each test also
// covers how an outcome turns into a row state.
PhotoRow rowWith(const PhotoOutcome& o)
{
    PhotoRow row;
    row.path = o.source;
    row.size = o.before;
    row.state = PhotoRow::stateOf(o);
    row.outcome = o;
    return row;
}

// One outcome with every text its row must show. The texts are UTF-8 literals and go through
// QString::fromUtf8() before they are compared, which the en dash in the time column needs.
struct RowCase {
    const char* what;
    PhotoOutcome outcome;
    RowTexts::Icon icon;
    const char* savings;
    const char* outputSize;
    const char* time;
    const char* failureLine; // empty: none
    const char* reasonLine;
    const char* words; // failureWords(), or warningWords() for a warning
    bool hasOutput;
};

// The order of the returned rows matters: the status tip test picks rows 0, 2, 7 and 10 by index.
// Add new cases at the end, or adjust those indices.
std::vector<RowCase> cases()
{
    PhotoOutcome damaged = outcome(Status::Optimized);
    // A warning on an Optimized outcome changes the icon and adds words, while the output, the
    // saving and the time stay as for a clean success.
    damaged.warning = QStringLiteral("extraneous bytes");
    PhotoOutcome unreadable = outcome(Status::Failed, Failure::Unreadable);
    unreadable.reason = QStringLiteral("not a JPEG");
    // Differs from the unreadable case only in its reason and the incomplete flag. The flag puts
    // "incomplete: " before the reason in the reason line, but leaves the failure words without
    // that prefix.
    PhotoOutcome cut = unreadable;
    cut.reason = QStringLiteral("the JPEG file is incomplete: it ends before its picture does");
    cut.incomplete = true;
    // With no reason set, the reason line is empty and the words end in a full stop instead of a
    // colon with nothing after it.
    PhotoOutcome silent = outcome(Status::Failed, Failure::Unreadable);
    PhotoOutcome badFolder = outcome(Status::Failed, Failure::NotWritten);
    // This one engine text gets words of its own that point to the preferences, while the failure
    // line still quotes the engine's text.
    badFolder.engineText = FixedTexts::kBadExportPath;
    PhotoOutcome full = outcome(Status::Failed, Failure::NotWritten);
    // Engine text and reason are both set and go to different places: the first into the failure
    // line, the second into the reason line and the words.
    full.engineText = QStringLiteral("Error: failed to write (already exists?)");
    full.reason = QStringLiteral("No space left on device");
    PhotoOutcome copy = outcome(Status::Failed, Failure::CopyFailed);
    // There is no engine text here, so the failure line itself carries the reason and the reason
    // line stays empty; otherwise the same reason would be said twice.
    copy.reason = QStringLiteral("Permission denied");
    PhotoOutcome gone = outcome(Status::Failed, Failure::OutputUnreadable);
    // The failure line and the saving are both a plain dash here, so the reason shows only in the
    // words, which open with the same sentence as a failed write.
    gone.reason = QStringLiteral("No such file or directory");
    PhotoOutcome stopped = outcome(Status::Stopped);
    // The warning is set on purpose: a stopped photo must not become a Warning row because of it,
    // and shows no icon, no words and no output.
    stopped.warning = QStringLiteral("not read yet");
    return {
        {"optimized", outcome(Status::Optimized), RowTexts::Icon::Check, "67%", "1.0 MB",
         "0.50 sec", "", "", "", true},
        {"kept", outcome(Status::Kept), RowTexts::Icon::Check, "0%", "1.0 MB", "0.50 sec", "", "",
         "", true},
        {"damaged source", damaged, RowTexts::Icon::Warning, "67%", "1.0 MB", "0.50 sec", "", "",
         "Written from a damaged photo: extraneous bytes", true},
        {"unreadable", unreadable, RowTexts::Icon::Error, "Error! 2", "-", "\u2013",
         "Unable to read image: /p/a.jpg", "/p/a.jpg: not a JPEG",
         "Kalvio cannot read this photo: not a JPEG", false},
        {"cut short", cut, RowTexts::Icon::Error, "Error! 2", "-", "\u2013",
         "Unable to read image: /p/a.jpg",
         "/p/a.jpg: incomplete: the JPEG file is incomplete: it ends before its picture does",
         "Kalvio cannot read this photo: the JPEG file is incomplete: it ends before its picture "
         "does",
         false},
        {"unreadable without a reason", silent, RowTexts::Icon::Error, "Error! 2", "-", "\u2013",
         "Unable to read image: /p/a.jpg", "", "Kalvio cannot read this photo.", false},
        {"no output folder", badFolder, RowTexts::Icon::Error, "Error!", "-", "\u2013",
         "File: /p/a.jpg\n\tError: Bad Export Path!\n", "",
         "The output folder is missing or is not a folder; choose one in the preferences.", false},
        {"disk full", full, RowTexts::Icon::Error, "Error!", "-", "\u2013",
         "File: /p/a.jpg\n\tError: failed to write (already exists?)\n",
         "/p/a.jpg: No space left on device",
         "The optimized photo could not be written: No space left on device", false},
        {"copy failed", copy, RowTexts::Icon::Error, "Error!", "-", "\u2013",
         "File: /p/a.jpg\n\tcopy failed: Permission denied\n", "",
         "The JPEG was not smaller and the source could not be copied in its place: Permission "
         "denied",
         false},
        {"output gone", gone, RowTexts::Icon::Error, "-", "-", "\u2013", "-", "",
         "The optimized photo could not be written: No such file or directory", false},
        {"stopped", stopped, RowTexts::Icon::None, "Stopped", "", "\u2013", "", "", "", false},
    };
}

} // namespace

// Runs each case through all the text functions. The source size is the same for every outcome, so
// it is checked against one fixed text and not a table column.
TEST(RowTexts, EveryOutcomeShowsItsOwnTexts)
{
    for (const RowCase& c : cases()) {
        SCOPED_TRACE(c.what);
        const PhotoRow row = rowWith(c.outcome);
        EXPECT_EQ(RowTexts::icon(row), c.icon);
        EXPECT_EQ(RowTexts::savingsText(row), QString::fromUtf8(c.savings));
        EXPECT_EQ(RowTexts::outputSizeText(row), QString::fromUtf8(c.outputSize));
        EXPECT_EQ(RowTexts::timeText(row), QString::fromUtf8(c.time));
        EXPECT_EQ(RowTexts::sizeText(row), QStringLiteral("3.0 MB"));
        EXPECT_EQ(RowTexts::failureLine(row), QString::fromUtf8(c.failureLine));
        EXPECT_EQ(RowTexts::reasonLine(row), QString::fromUtf8(c.reasonLine));
        // Success and stopped rows also take the failureWords() branch, where the table expects an
        // empty text, so a success that showed an error would fail here.
        const QString words = row.state == PhotoRow::State::Warning ? RowTexts::warningWords(row)
                                                                    : RowTexts::failureWords(row);
        EXPECT_EQ(words, QString::fromUtf8(c.words));
        // A failure never offers a file, whatever the outcome's fields say.
        EXPECT_EQ(row.output().empty(), !c.hasOutput);
        // A failed photo counts as processed, just like a written one; among these outcomes only a
        // stopped one does not.
        EXPECT_EQ(row.processed(), c.outcome.status != Status::Stopped);
    }
}

TEST(RowTexts, TheStatusTipNamesTheOutputOrTheFailureWithItsReason)
{
    std::vector<RowCase> all = cases();
    EXPECT_EQ(RowTexts::statusToolTip(rowWith(all[0].outcome)),
              QStringLiteral("/o/a_optimized.jpg"));
    EXPECT_EQ(RowTexts::statusToolTip(rowWith(all[2].outcome)),
              QStringLiteral("/o/a_optimized.jpg\nWritten from a damaged photo: extraneous bytes"));
    // The failure line already ends in a newline and the tip adds one more, which gives the blank
    // line before the reason line.
    EXPECT_EQ(RowTexts::statusToolTip(rowWith(all[7].outcome)),
              QStringLiteral("File: /p/a.jpg\n\tError: failed to write (already exists?)\n\n"
                             "/p/a.jpg: No space left on device"));
    EXPECT_TRUE(RowTexts::statusToolTip(rowWith(all[10].outcome)).isEmpty());
    // A row with nothing but a path stands for a photo without an outcome yet. Its time is an
    // ellipsis, unlike the en dash of a failed or stopped row.
    PhotoRow waiting;
    waiting.path = "/p/b.jpg";
    EXPECT_TRUE(RowTexts::statusToolTip(waiting).isEmpty());
    EXPECT_EQ(RowTexts::savingsText(waiting), QStringLiteral("-"));
    EXPECT_EQ(RowTexts::timeText(waiting), QStringLiteral("\u2026"));
}

TEST(RowTexts, ALookIsSaidOnlyForAWrittenPhotoThatWasMeasured)
{
    // 0.981 is shown with two decimals as 0.98, and an estimated value differs only by the ≈ sign
    // in front of it.
    PhotoOutcome measured = outcome(Status::Optimized);
    measured.look = 0.981;
    EXPECT_EQ(RowTexts::lookWords(rowWith(measured)),
              QStringLiteral("difference 0.98 (seen from 1.0)"));
    measured.lookEstimated = true;
    EXPECT_EQ(RowTexts::lookWords(rowWith(measured)),
              QStringLiteral("difference ≈0.98 (seen from 1.0)"));
    // The value is set although nothing was written, so an empty text proves that the status
    // counts too. The last check is the reverse: a written photo whose look was never set.
    PhotoOutcome failed = outcome(Status::Failed, Failure::NotWritten);
    failed.look = 0.5;
    EXPECT_TRUE(RowTexts::lookWords(rowWith(failed)).isEmpty());
    EXPECT_TRUE(RowTexts::lookWords(rowWith(outcome(Status::Optimized))).isEmpty());
}

// The table and the compare view say how each output was made, and how
// large it is when it was made smaller; a copy of the source says that.
TEST(RowTexts, EachRowSaysHowItsOutputWasMade)
{
    using Method = PhotoOutcome::Method;
    struct Case {
        const char* what;
        Method method;
        double lookTarget;
        qint64 maxBytes;
        bool resized;
        Status status;
        QString expected;
    };
    // Targets 1.0 and 1.6 have names of their own, while another one such as 1.4 is shown as a
    // number. The limit 500 << 10 is 512,000 bytes and reads "500 KB", so a KB is 1024 bytes. For
    // Kept and Failed the status overrides the method.
    const Case cases[] = {
        {"filter", Method::Filter, 0, 0, false, Status::Optimized, QStringLiteral("Filter")},
        {"same look", Method::Look, 1.0, 0, false, Status::Optimized, QStringLiteral("Same look")},
        {"smaller, still close", Method::Look, 1.6, 0, false, Status::Optimized,
         QStringLiteral("Smaller, still close")},
        {"another distance", Method::Look, 1.4, 0, false, Status::Optimized,
         QStringLiteral("Look 1.4")},
        {"lossless", Method::Lossless, 0, 0, false, Status::Optimized, QStringLiteral("Lossless")},
        {"a byte limit", Method::SizeLimit, 0, 500 << 10, false, Status::Optimized,
         QStringLiteral("At most 500 KB")},
        {"made smaller", Method::Filter, 0, 0, true, Status::Optimized,
         QStringLiteral("Filter · 2560 × 1707")},
        {"the source kept", Method::Filter, 0, 0, false, Status::Kept,
         QStringLiteral("Source kept")},
        {"nothing written", Method::Lossless, 0, 0, false, Status::Failed, QString()},
    };
    for (const Case& c : cases) {
        PhotoOutcome o =
            outcome(c.status, c.status == Status::Failed ? Failure::NotWritten : Failure::None);
        o.method = c.method;
        o.lookTarget = c.lookTarget;
        o.maxBytes = c.maxBytes;
        o.resized = c.resized;
        // Every case gets a pixel size, so the dimensions in the "made smaller" text can come only
        // from the resized flag and not from a size merely being present.
        o.pixelSize = QSize(2560, 1707);
        EXPECT_EQ(RowTexts::encodingText(rowWith(o)), c.expected) << c.what;
    }
}
