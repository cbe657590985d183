// SPDX-License-Identifier: GPL-3.0-or-later
// The window's export actions read their plain values from the row and the
// settings.
#include "app/ExportActions.h"
#include "fakes/SettingsStoreFake.h"
#include "pipeline/FileEntry.h"
#include "prefs/Preferences.h"

#include <gtest/gtest.h>

using namespace kalvio;

TEST(ExportActions, ZipRequestComesFromTheRowAndTheSettings)
{
    SettingsStoreFake store;
    Preferences prefs(store);
    prefs.load();
    prefs.setZipBaseName("Holiday");
    prefs.setZipStartNumber("20");
    const auto row = FileEntry::create("/photos/a.jpg", 10);
    row->setValue(FileEntryKey::optimized, "/out/a_optimized.jpg");

    const ZipRequest request = ExportActions::zipRequestFor(*row, prefs);

    EXPECT_EQ(request.filePath, "/out/a_optimized.jpg");
    EXPECT_EQ(request.outputFolder, "~/Pictures/Kalvio/");
    EXPECT_EQ(request.baseName, "Holiday");
    EXPECT_EQ(request.startNumber, "20");
    EXPECT_TRUE(ExportActions::zipRequestFor(*FileEntry::create("/photos/b.jpg", 10), prefs)
                    .filePath.isEmpty())
        << "a row not processed yet has no output";
}
