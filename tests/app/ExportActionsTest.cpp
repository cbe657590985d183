// SPDX-License-Identifier: GPL-3.0-or-later
// The window's export actions read their plain values from the row and the
// settings.
#include "app/ExportActions.h"
#include "app/PhotoRow.h"
#include "fakes/SettingsStoreFake.h"
#include "prefs/Preferences.h"

#include <gtest/gtest.h>

using namespace kalvio;

// Builds rows by hand and checks which file, folder and names end up in the request. The file
// comes from the row's outcome, the rest from the preferences.
TEST(ExportActions, ZipRequestComesFromTheRowAndTheSettings)
{
    SettingsStoreFake store;
    Preferences prefs(store);
    prefs.load();
    prefs.setZipBaseName("Holiday");
    prefs.setZipStartNumber("20");
    PhotoRow row;
    row.path = "/photos/a.jpg";
    row.state = PhotoRow::State::Done;
    row.outcome.status = PhotoOutcome::Status::Optimized;
    row.outcome.output = "/out/a_optimized.jpg";

    const ZipRequest request = ExportActions::zipRequestFor(row, prefs);

    EXPECT_EQ(request.filePath, "/out/a_optimized.jpg");
    // No output folder is set above, so this is the default one.
    EXPECT_EQ(request.outputFolder, "~/Pictures/Kalvio/");
    EXPECT_EQ(request.baseName, "Holiday");
    EXPECT_EQ(request.startNumber, "20");
    PhotoRow waiting;
    waiting.path = "/photos/b.jpg";
    EXPECT_TRUE(ExportActions::zipRequestFor(waiting, prefs).filePath.empty())
        << "a row not processed yet has no output";
    // The copy keeps the output path of the finished row, so the empty result has to come from the
    // failed state and not from a blank path.
    PhotoRow failed = row;
    failed.state = PhotoRow::State::Failed;
    failed.outcome.status = PhotoOutcome::Status::Failed;
    failed.outcome.failure = PhotoOutcome::Failure::NotWritten;
    EXPECT_TRUE(ExportActions::zipRequestFor(failed, prefs).filePath.empty())
        << "a failed row has no output to pack";
}
