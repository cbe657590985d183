// SPDX-License-Identifier: GPL-3.0-or-later
// The window's batch when its output folder is removed under it: the rest of
// the photos fail one by one with the reason, nothing is made again half-way,
// and no source is touched. (Threaded: runs under ThreadSanitizer too.)
#include "PhotoCopies.h"
#include "app/RowTexts.h"
#include "support/AppWithFakes.h"
#include "support/FolderSnapshot.h"
#include "support/TestPhotos.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace kalvio;

namespace fs = std::filesystem;
using kalvio::test::photoCopies;
using kalvio::test::snapshotFolder;
using kalvio::test::TempDir;

// The batch: the output folder vanishes after the first photo. The rest
// fail one by one with the reason; nothing is recreated half-way.
TEST(Faults, OutputFolderRemovedDuringABatchFailsTheRestCleanly)
{
    KALVIO_REQUIRE_PHOTOS();
    kalvio::test::AppWithFakes app;
    const TempDir& tmp = app.tmp();
    const QStringList sources = photoCopies(tmp.path() / "in", 2);
    const auto before = snapshotFolder(tmp.path() / "in");
    const fs::path out = tmp.path() / "out";
    bool removed = false;
    BatchProbe probe;
    probe.turnEnds = [&removed, out](const PhotoOutcome& outcome) {
        if (!removed && !outcome.failed()) {
            removed = true;
            fs::remove_all(out);
        }
    };
    app.app().batches().setProbe(probe);
    app.runBatch(sources);

    const std::vector<PhotoRow> rows = app.rows();
    ASSERT_EQ(rows.size(), size_t(sources.size()));
    EXPECT_EQ(RowTexts::icon(rows[0]), RowTexts::Icon::Check);
    for (size_t i = 1; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name().toStdString());
        EXPECT_EQ(RowTexts::icon(rows[i]), RowTexts::Icon::Error);
    }
    EXPECT_FALSE(fs::exists(out)) << "the removed folder was made again";
    EXPECT_EQ(snapshotFolder(tmp.path() / "in"), before);
}

// A real full disk: a 300 KB tmpfs as the output folder, in a mount namespace
// of a child process (needs user namespaces, or root). Photos that do not