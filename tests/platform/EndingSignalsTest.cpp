// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/EndingSignals.h"
#include "engine/ExclusiveNewFile.h"
#include "support/FolderListing.h"
#include "support/TestPhotos.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using kalvio::engine::ExclusiveNewFile;
using kalvio::test::listFolder;
using kalvio::test::TempDir;

// Where a hidden name is all the file system offers, the signals that end a
// program remove it on the way out, and the program ends as 128 + the signal.
TEST(EndingSignals, RemoveHiddenFilesAndEndWithTheSignalsStatus)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        TempDir tmp;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            kalvio::removeTemporaryFilesOnEndingSignals();
            ExclusiveNewFile first(tmp.str(), ExclusiveNewFile::Kind::Hidden);
            ExclusiveNewFile second(tmp.str(), ExclusiveNewFile::Kind::Hidden);
            first.writeAll("half a JPEG", 11);
            ::raise(signal);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        EXPECT_TRUE(listFolder(tmp.path()).empty());
    }
}
