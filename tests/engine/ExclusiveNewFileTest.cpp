// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ExclusiveNewFile.h"
#include "support/FolderListing.h"
#include "support/TestPhotos.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using kalvio::engine::ExclusiveNewFile;
using kalvio::test::listFolder;
using kalvio::test::readFile;
using kalvio::test::TempDir;

namespace
{

// Checks a file that is written under a temporary, private identity and only then given its public
// name. The parameterised tests run once per kind and follow one path: open in a folder, write,
// optionally take attributes or a mark, finish, then publish or replace. Results are judged from
// outside the object, through folder listings, file contents and stat. Many tests close an inner
// scope before listing the folder, because the destructor has to have run by then. The last two
// tests use the constructor's default kind.
class ExclusiveNewFileKinds : public testing::TestWithParam<ExclusiveNewFile::Kind>
{
};

} // namespace

TEST_P(ExclusiveNewFileKinds, AppearsCompleteUnderItsNameWithTheUsualMode)
{
    TempDir tmp;
    const std::string bytes(300000, 'k');
    {
        ExclusiveNewFile file(tmp.str(), GetParam());
        ASSERT_TRUE(file.isOpen()) << file.error();
        ASSERT_TRUE(file.writeAll(bytes.data(), bytes.size()));
        ASSERT_TRUE(file.finish());
        if (file.isUnnamed()) {
            EXPECT_TRUE(listFolder(tmp.path()).empty())
                << "an unnamed file shows before publishing";
        }
        ASSERT_EQ(file.publishAs(tmp.file("out.jpg")), ExclusiveNewFile::Publish::Done)
            << file.error();
    }
    EXPECT_EQ(listFolder(tmp.path()), std::vector<std::string>{"out.jpg"});
    EXPECT_EQ(readFile(tmp.file("out.jpg")), bytes);
    // The umask can only be read by setting it, so it is set to 022 for a moment and put back at
    // once. A umask of 022 makes the expected mode 0666 & ~022 = 0644.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    struct stat st {
    };
    ASSERT_EQ(::stat(tmp.file("out.jpg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// While it is written, a temporary with a name (where the file system has no
// unnamed files) is its owner's alone, even when the source it copies is
// readable by everyone: its final bits come only as it is finished.
TEST_P(ExclusiveNewFileKinds, IsPrivateUntilFinished)
{
    TempDir tmp;
    const std::string source = tmp.file("source.jpg");
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the mode is changed.
        std::ofstream(source) << "a photo";
    }
    ::chmod(source.c_str(), 0644);
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ExclusiveNewFile file(tmp.str(), GetParam());
    ASSERT_TRUE(file.isOpen()) << file.error();
    // Asks the file system afresh on each call. It goes by path, so it is used only for a
    // temporary that has a name.
    const auto modeNow = [&file] {
        struct stat st {
        };
        EXPECT_EQ(::stat(file.tempPath().c_str(), &st), 0);
        return st.st_mode & 0777;
    };
    ASSERT_TRUE(file.writeAll("bytes", 5));
    // The source's 0644 is handed over here but must not show yet: the check below still expects
    // 0600, and only finish() may widen it.
    ASSERT_TRUE(file.takeAttributesOf(source.c_str(), 0666, false));
    if (!file.isUnnamed()) {
        EXPECT_EQ(modeNow(), 0600u) << "readable by others while written";
    }
    ASSERT_TRUE(file.finish());
    if (!file.isUnnamed()) {
        EXPECT_EQ(modeNow(), 0644u & ~mask);
    }
    ASSERT_EQ(file.publishAs(tmp.file("out.jpg")), ExclusiveNewFile::Publish::Done);
    struct stat st {
    };
    ASSERT_EQ(::stat(tmp.file("out.jpg").c_str(), &st), 0);
    // This is the mode check that also covers an unnamed file, which skips the two above.
    EXPECT_EQ(st.st_mode & 0777, 0644u & ~mask);
}

// A set-group-ID folder gives new files its own group: the source's group bits
// would then let that other group read the copy, so they go.
TEST_P(ExclusiveNewFileKinds, NoGroupBitsForAnotherGroup)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a folder another group needs root";
    }
    TempDir tmp;
    const std::string source = tmp.file("source.jpg");
    {
        std::ofstream(source) << "a photo";
    }
    ::chmod(source.c_str(), 0640);
    ASSERT_EQ(::chown(source.c_str(), 0, 0), 0);
    const std::string shared = tmp.file("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    // Group 1 ("daemon" on Debian) stands for a group the source is not in.
    ASSERT_EQ(::chown(shared.c_str(), 0, 1), 0);
    // mkdir's mode is cut by the umask and chmod's is not, so the set-group-ID bit and the full
    // 0777 are set here.
    ASSERT_EQ(::chmod(shared.c_str(), 02777), 0);
    const mode_t mask = ::umask(022);
    ::umask(mask);
    // The second folder is the control: the same source and steps, but without a foreign group,
    // must keep the group bits.
    for (const char* folder : {"shared", "."}) {
        SCOPED_TRACE(folder);
        ExclusiveNewFile file(tmp.file(folder), GetParam());
        ASSERT_TRUE(file.isOpen()) << file.error();
        ASSERT_TRUE(file.writeAll("bytes", 5));
        ASSERT_TRUE(file.takeAttributesOf(source.c_str(), 0666, false));
        ASSERT_TRUE(file.finish());
        const std::string name = tmp.file(folder) + "/out.jpg";
        ASSERT_EQ(file.publishAs(name), ExclusiveNewFile::Publish::Done);
        struct stat st {
        };
        ASSERT_EQ(::stat(name.c_str(), &st), 0);
        if (std::string(folder) == "shared") {
            EXPECT_EQ(st.st_gid, 1u);
            // The source's 0640 without its group digit is 0600.
            EXPECT_EQ(st.st_mode & 0777, 0600u & ~mask);
        } else {
            EXPECT_EQ(st.st_gid, 0u);
            EXPECT_EQ(st.st_mode & 0777, 0640u & ~mask);
        }
    }
}

TEST_P(ExclusiveNewFileKinds, NeverTakesANameThatExistsInAnyForm)
{
    TempDir tmp;
    std::ofstream(tmp.file("photo.jpg")) << "the user's photo";
    fs::create_directory(tmp.path() / "folder.jpg");
    // The link's target does not exist, so a test for existence that follows links would call this
    // name free.
    fs::create_symlink(tmp.path() / "nowhere", tmp.path() / "dangling.jpg");
    ExclusiveNewFile file(tmp.str(), GetParam());
    ASSERT_TRUE(file.writeAll("new", 3) && file.finish());
    // One finished file is offered to each name in turn, so a refusal must neither use it up nor
    // damage it.
    for (const char* name : {"photo.jpg", "folder.jpg", "dangling.jpg"}) {
        EXPECT_EQ(file.publishAs(tmp.file(name)), ExclusiveNewFile::Publish::NameTaken) << name;
    }
    EXPECT_EQ(readFile(tmp.file("photo.jpg")), "the user's photo");
    // Publishing through the dangling link would have created its target.
    EXPECT_FALSE(fs::exists(tmp.path() / "nowhere"));
    // The next free name still works after refusals, as the HEIF export needs.
    EXPECT_EQ(file.publishAs(tmp.file("photo 2.jpg")), ExclusiveNewFile::Publish::Done);
    EXPECT_EQ(readFile(tmp.file("photo 2.jpg")), "new");
}

// Keeping the source instead of a larger JPEG replaces our own output.
TEST_P(ExclusiveNewFileKinds, ReplaceTakesTheNameInOneStepAndLeavesNoHiddenName)
{
    TempDir tmp;
    std::ofstream(tmp.file("shot_optimized.jpg")) << "our larger JPEG";
    {
        ExclusiveNewFile copy(tmp.str(), GetParam());
        ASSERT_TRUE(copy.writeAll("the source", 10) && copy.finish());
        ASSERT_TRUE(copy.replaceAs(tmp.file("shot_optimized.jpg"))) << copy.error();
    }
    EXPECT_EQ(listFolder(tmp.path()), std::vector<std::string>{"shot_optimized.jpg"});
    EXPECT_EQ(readFile(tmp.file("shot_optimized.jpg")), "the source");

    {
        ExclusiveNewFile lost(tmp.str(), GetParam());
        ASSERT_TRUE(lost.writeAll("x", 1) && lost.finish());
        // The folder "gone" is never created, so the replacement has to fail, and the error must
        // name the path it was meant for.
        EXPECT_FALSE(lost.replaceAs(tmp.file("gone/shot_optimized.jpg")));
        EXPECT_NE(lost.error().find("gone/shot_optimized.jpg"), std::string::npos) << lost.error();
    }
    // The failed replacement leaves no temporary behind and does not touch the earlier output.
    EXPECT_EQ(listFolder(tmp.path()), std::vector<std::string>{"shot_optimized.jpg"});
}

TEST_P(ExclusiveNewFileKinds, OtherCodeCanWriteThroughTheTemporaryPath)
{
    TempDir tmp;
    ExclusiveNewFile file(tmp.str(), GetParam());
    ASSERT_TRUE(file.isOpen());
    // Opens the same file a second time by path, so even an unnamed file needs a temporary path
    // that can be opened.
    FILE* other = std::fopen(file.tempPath().c_str(), "wb");
    ASSERT_NE(other, nullptr);
    std::fputs("written by a library that takes a path", other);
    // Closing flushes the buffered text, so it must come before finish(); a failed write may show
    // only here.
    ASSERT_EQ(std::fclose(other), 0);
    ASSERT_TRUE(file.finish());
    ASSERT_EQ(file.publishAs(tmp.file("archive.zip")), ExclusiveNewFile::Publish::Done);
    EXPECT_EQ(readFile(tmp.file("archive.zip")), "written by a library that takes a path");
}

TEST_P(ExclusiveNewFileKinds, UnpublishedOrUnfinishedLeavesNothing)
{
    TempDir tmp;
    {
        ExclusiveNewFile file(tmp.str(), GetParam());
        ASSERT_TRUE(file.writeAll("abandoned", 9));
        // Not finished yet, so the answer is Failed and not NameTaken, although the name is free.
        EXPECT_EQ(file.publishAs(tmp.file("early.jpg")), ExclusiveNewFile::Publish::Failed);
    }
    {
        ExclusiveNewFile file(tmp.str(), GetParam());
        ASSERT_TRUE(file.writeAll("abandoned", 9) && file.finish());
    }
    EXPECT_TRUE(listFolder(tmp.path()).empty());
}

// The HEIF export replaces only what it made; the mark is how it knows.
TEST_P(ExclusiveNewFileKinds, ATagTellsOurFileFromOneThatOnlySharesItsName)
{
    TempDir tmp;
    const std::string name = "user.kalvio.test";
    {
        ExclusiveNewFile file(tmp.str(), GetParam());
        ASSERT_TRUE(file.writeAll("ours", 4));
        // The mark goes on before finish(), which closes the file to further marks.
        if (!file.tag(name, "heif")) {
            GTEST_SKIP() << "no user extended attributes here: " << file.error();
        }
        ASSERT_TRUE(file.finish());
        EXPECT_FALSE(file.tag(name, "late")) << "a finished file takes no mark";
        ASSERT_EQ(file.publishAs(tmp.file("ours.heic")), ExclusiveNewFile::Publish::Done);
    }
    std::ofstream(tmp.file("theirs.heic")) << "the user's";
    fs::create_symlink(tmp.path() / "ours.heic", tmp.path() / "link.heic");

    EXPECT_TRUE(ExclusiveNewFile::hasTag(tmp.file("ours.heic"), name, "heif"));
    // One value is shorter and one longer than the stored "heif", so a match on a prefix in either
    // direction would be caught.
    EXPECT_FALSE(ExclusiveNewFile::hasTag(tmp.file("ours.heic"), name, "hei"));
    EXPECT_FALSE(ExclusiveNewFile::hasTag(tmp.file("ours.heic"), name, "heif2"));
    EXPECT_FALSE(ExclusiveNewFile::hasTag(tmp.file("theirs.heic"), name, "heif"));
    EXPECT_FALSE(ExclusiveNewFile::hasTag(tmp.file("link.heic"), name, "heif"))
        << "a link is not our file, whatever it points to";
    EXPECT_FALSE(ExclusiveNewFile::hasTag(tmp.file("missing.heic"), name, "heif"));
}

// The prefix is empty, so the kind's name alone tells the two runs of a test apart.
INSTANTIATE_TEST_SUITE_P(, ExclusiveNewFileKinds,
                         testing::Values(ExclusiveNewFile::Kind::Best,
                                         ExclusiveNewFile::Kind::Hidden),
                         [](const auto& info) {
                             return info.param == ExclusiveNewFile::Kind::Best ? "Best" : "Hidden";
                         });

// A process killed while writing leaves nothing in the folder where the file
// system has unnamed files (every local Linux file system does).
TEST(ExclusiveNewFile, AKillWhileWritingLeavesNothingBehind)
{
    TempDir tmp;
    {
        // The probe lives in its own scope so that it is gone before the fork and cannot appear in
        // the final listing.
        ExclusiveNewFile probe(tmp.str());
        if (!probe.isUnnamed()) {
            GTEST_SKIP() << "the temporary folder's file system has no unnamed files";
        }
    }
    // SIGKILL lets no destructor run in the child, so an empty folder afterwards is owed to the
    // file having had no name. The _exit keeps the child out of the rest of the test run should
    // the signal fail.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ExclusiveNewFile file(tmp.str());
        file.writeAll("half a JPEG", 11);
        ::raise(SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Proves that the child died by a signal and did not reach its _exit.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(listFolder(tmp.path()).empty());
}

TEST(ExclusiveNewFile, AMissingFolderIsAClearError)
{
    TempDir tmp;
    // The constructor reports the failure through isOpen() and error(), so the object can still be
    // questioned afterwards.
    ExclusiveNewFile file(tmp.file("missing"));
    EXPECT_FALSE(file.isOpen());
    EXPECT_NE(file.error().find("cannot create a file in " + tmp.file("missing")),
              std::string::npos)
        << file.error();
}
