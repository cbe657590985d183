// SPDX-License-Identifier: GPL-3.0-or-later
// The window's batch when its output folder is removed under it: the rest of
// the photos fail one by one with the reason, nothing is made again half-way,
// and no source is touched. (Threaded: runs under ThreadSanitizer too.)
#include "PhotoCopies.h"
#include "app/AppController.h"
#include "fakes/DirectWorkerUi.h"
#include "support/ControllerWithFakes.h"
#include "support/FolderSnapshot.h"
#include "support/TestPhotos.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace kalvio;

namespace fs = std::filesystem;
using kalvio::test::photoCopies;
using kalvio::test::snapshotFolder;
using kalvio::test::TempDir;

// The worker: the output folder vanishes after the first photo. The rest
// fail one by one with the reason; nothing is recreated half-way.
TEST(Faults, OutputFolderRemovedDuringABatchFailsTheRestCleanly)
{
    KALVIO_REQUIRE_PHOTOS();
    kalvio::test::ControllerWithFakes app;
    const TempDir& tmp = app.tmp();
    const QStringList sources = photoCopies(tmp.path() / "in", 2);
    const auto before = snapshotFolder(tmp.path() / "in");
    const fs::path out = tmp.path() / "out";
    AppController& delegate = app.controller();
    struct RemovingUi : DirectWorkerUi {
        using DirectWorkerUi::DirectWorkerUi;
        fs::path out;
        bool removed = false;
        void rowChanged(const FileEntryPtr& row) override
        {
            if (!removed && row->text(FileEntryKey::imageStatusIcon) == kCheckIcon) {
                removed = true;
                fs::remove_all(out);
            }
        }
    } ui(delegate.fileList());
    ui.out = out;
    delegate.setWorkerUi(&ui);
    delegate.runBatch(sources);

    const FileEntryList rows = delegate.fileList().snapshot();
    ASSERT_EQ(rows.size(), size_t(sources.size()));
    EXPECT_EQ(rows[0]->text(FileEntryKey::imageStatusIcon), kCheckIcon);
    for (size_t i = 1; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i]->text(FileEntryKey::name).toStdString());
        EXPECT_EQ(rows[i]->text(FileEntryKey::imageStatusIcon), kErrorIcon);
    }
    EXPECT_FALSE(fs::exists(out)) << "the removed folder was made again";
    EXPECT_EQ(snapshotFolder(tmp.path() / "in"), before);
}

// A real full disk: a 300 KB tmpfs as the output folder, in a mount namespace
// of a child process (needs user namespaces, or root). Photos that do not