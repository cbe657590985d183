// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/EndingSignals.h"
#include "engine/ExclusiveNewFile.h"
#include "support/FolderListing.h"
#include "support/TestPhotos.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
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
            // As a signal from outside comes: to the process, not a thread.
            ::kill(::getpid(), signal);
            for (;;) {
                ::pause();
            }
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        EXPECT_TRUE(listFolder(tmp.path()).empty());
    }
}

// Whichever thread is making a hidden name when the signal comes, the name is
// removed on the way out: threads busy making and dropping hidden files, a
// SIGTERM in their midst, and nothing is left.
TEST(EndingSignals, NoHiddenFileSurvivesASignalAmidManyWriters)
{
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        TempDir tmp;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            kalvio::removeTemporaryFilesOnEndingSignals();
            for (int i = 0; i < 4; ++i) {
                std::thread([&tmp] {
                    for (;;) {
                        ExclusiveNewFile file(tmp.str(), ExclusiveNewFile::Kind::Hidden);
                        file.writeAll("x", 1);
                    }
                }).detach();
            }
            ::usleep(20000);
            ::kill(::getpid(), SIGTERM);
            for (;;) {
                ::pause();
            }
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
        EXPECT_TRUE(listFolder(tmp.path()).empty());
    }
}
