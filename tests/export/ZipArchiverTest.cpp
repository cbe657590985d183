// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/ZipArchiver.h"

#include "../platform/TempHome.h"
#include "FileSizeLimit.h"
#include "export/ExportAlert.h"
#include "fakes/SettingsStoreFake.h"
#include "fakes/SystemLogCapture.h"
#include "prefs/Preferences.h"
#include "support/FolderListing.h"
#include "support/TestPhotos.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <minizip/unzip.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

using namespace kalvio;

namespace fs = std::filesystem;
using kalvio::test::listFolder;
using kalvio::test::readFile;
using kalvio::test::TempDir;

namespace
{

// One archive entry as minizip reports it, with numeric fields left undecoded so the tests shift
// and mask them. The Unix mode sits in the upper 16 bits of externalAttributes, and the system
// that made the entry in the upper byte of versionMadeBy.
struct ZipEntry {
    std::string name;
    std::string bytes;
    tm_unz date{};
    uLong externalAttributes = 0;
    uLong versionMadeBy = 0;
    uLong method = 0;
    uLong flag = 0;
};

// Every entry of the archive at `path`, read back with minizip's reader;
// empty when it does not open as a zip archive.
std::vector<ZipEntry> readZip(const std::string& path)
{
    std::vector<ZipEntry> entries;
    unzFile zip = unzOpen64(path.c_str());
    if (zip == nullptr) {
        return entries;
    }
    // The loop ends on any code other than UNZ_OK, whether that is the end of the list or an
    // error. A directory that cannot be read to its end gives a shorter list, so callers check the
    // number of entries first.
    for (int more = unzGoToFirstFile(zip); more == UNZ_OK; more = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        // The name becomes a std::string up to its first zero byte, so entry names have to stay
        // shorter than this array.
        char name[1024] = {};
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        // These values follow the field order of ZipEntry, so a reordered struct needs a reordered
        // list. The bytes start empty and are filled below; an entry that cannot be opened is
        // still returned, with no bytes.
        ZipEntry entry{
            name,     {}, info.tmu_date, info.external_fa, info.version, info.compression_method,
            info.flag};
        if (unzOpenCurrentFile(zip) == UNZ_OK) {
            char buffer[65536];
            int got = 0;
            // The read returns a byte count, 0 at the end of the data and a negative code on
            // damage, so the value left in got tells the last two apart. Reading to the end also
            // matters for the close below, since minizip compares the checksum only once all data
            // has been read.
            while ((got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) {
                entry.bytes.append(buffer, size_t(got));
            }
            EXPECT_EQ(got, 0) << "entry data is damaged";
            EXPECT_EQ(unzCloseCurrentFile(zip), UNZ_OK) << "entry checksum does not match";
        }
        entries.push_back(entry);
    }
    unzClose(zip);
    return entries;
}

// The fixed seed gives the same noise on every run, so archive sizes do not vary between runs.
// Each call starts the generator afresh, which makes a shorter result the beginning of a longer
// one.
std::string randomBytes(size_t size)
{
    std::mt19937 random(1234);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = char(random() & 0xFF);
    }
    return bytes;
}

// Replaces whatever the file held. The temporary stream is closed at the end of the statement, so
// the bytes are on their way to the file before the caller goes on to zip or stat it.
void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Decodes the path as UTF-8, so other bytes would not survive. The Latin-1 name test therefore
// passes its file as a plain path and sends only the folder through here.
QString q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// An output folder holding one optimized file, as a finished batch leaves it.
struct OutputFolder {
    // Has to stay the first member: folder and file are built from it in declaration order. The
    // output folder is a level below it, so tests can also look beside the output folder for stray
    // files.
    TempDir dir;
    fs::path folder = dir.path() / "out";
    fs::path file = folder / "photo_optimized.jpg";
    // What the file holds, kept for comparison with the unpacked entry. Its 80000 bytes exceed the
    // 65536-byte buffer in readZip, so unpacking takes more than one read.
    std::string bytes;

    OutputFolder()
    {
        fs::create_directory(folder);
        // Half text (deflate shrinks it), half noise (it does not).
        bytes = std::string(40000, 'k') + randomBytes(40000);
        writeFile(file, bytes);
    }
    // Returns a new valid request each time, so a failure case can spoil a single field and be
    // sure that this field caused the refusal.
    ZipRequest request(const QString& base = QStringLiteral("Kalvio Archive"),
                       const QString& start = QStringLiteral("11")) const
    {
        return ZipRequest{file, q(folder), base, start};
    }
};

} // namespace

TEST(ZipArchiver, ArchiveHoldsTheFileWithItsNameBytesTimeAndMode)
{
    OutputFolder out;
    // Set explicitly because the mode of a newly written file depends on the umask.
    ASSERT_EQ(::chmod(out.file.c_str(), 0640), 0);
    std::tm when{};
    when.tm_year = 2021 - 1900;
    when.tm_mon = 2; // March
    when.tm_mday = 4;
    when.tm_hour = 5;
    when.tm_min = 6;
    when.tm_sec = 8; // zip times have two-second steps
    // Lets mktime work out whether daylight saving time applies. Zip entries store local
    // wall-clock time without a zone, so the hour expected below is the one set here, not a UTC
    // hour.
    when.tm_isdst = -1;
    // The first element is the access time, the second the modification time. They are set after
    // the fixture has written the file, since a later write would replace the modification time.
    const timespec times[2] = {{std::mktime(&when), 0}, {std::mktime(&when), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, out.file.c_str(), times, 0), 0);

    const ZipResult result = ZipArchiver::zipFile(out.request());

    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.archivePath, q(out.folder / "Kalvio Archive 11.zip"));
    const std::vector<ZipEntry> entries = readZip((out.folder / "Kalvio Archive 11.zip").string());
    ASSERT_EQ(entries.size(), 1u);
    const ZipEntry& entry = entries.front();
    EXPECT_EQ(entry.name, "photo_optimized.jpg");
    // Compared inside EXPECT_TRUE so that a mismatch does not print 80000 bytes of binary data.
    EXPECT_TRUE(entry.bytes == out.bytes);
    EXPECT_EQ(entry.method, uLong(Z_DEFLATED));
    EXPECT_EQ(entry.flag & 1u, 0u) << "no encryption";
    EXPECT_EQ(entry.versionMadeBy >> 8, 3u) << "made by Unix, so the mode counts";
    // The stored mode includes the file type as well as the permissions: S_IFREG | 0640 is octal
    // 100640.
    EXPECT_EQ(entry.externalAttributes >> 16, uLong(S_IFREG | 0640));
    // minizip gives the full year here, unlike std::tm, which counts from 1900. The month still
    // counts from 0, so 2 is March.
    EXPECT_EQ(entry.date.tm_year, 2021u);
    EXPECT_EQ(entry.date.tm_mon, 2u);
    EXPECT_EQ(entry.date.tm_mday, 4u);
    EXPECT_EQ(entry.date.tm_hour, 5u);
    EXPECT_EQ(entry.date.tm_min, 6u);
    EXPECT_EQ(entry.date.tm_sec, 8u);
    EXPECT_EQ(listFolder(out.folder),
              (std::vector<std::string>{"Kalvio Archive 11.zip", "photo_optimized.jpg"}))
        << "no staging folder or temporary file is left";
}

// An archive is never readable by more people than the file it packs.
TEST(ZipArchiver, TheArchiveKeepsThePackedFilesPrivacy)
{
    // umask can only be read by setting it, so a temporary value goes in and the next line
    // restores the old one.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0644)}) {
        SCOPED_TRACE(mode);
        OutputFolder out;
        ASSERT_EQ(::chmod(out.file.c_str(), mode), 0);
        const ZipResult result = ZipArchiver::zipFile(out.request());
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        struct stat st {
        };
        ASSERT_EQ(::stat(result.archivePath.toUtf8().constData(), &st), 0);
        // The umask may take bits away but nothing may add them. With a mask of 022, a 0644 file
        // gives a 0644 archive; with 077, a 0640 file gives 0600.
        EXPECT_EQ(st.st_mode & 0777, mode & ~mask);
    }
}

// An entry keeps its file's name bytes: flagged as UTF-8 when they are, and
// unflagged (as other zip tools store them) when they are not, as in an old
// archive's Latin-1 names.
TEST(ZipArchiver, EntryNamesKeepTheirBytesFlaggedWhenUtf8)
{
    // The second name holds the single byte E9, which is é in Latin-1 but not valid UTF-8 when an
    // underscore follows.
    const struct {
        const char* name;
        bool utf8;
    } cases[] = {{"Ærø café_optimized.jpg", true}, {"caf\xe9_optimized.jpg", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OutputFolder out;
        const fs::path file = out.folder / c.name;
        writeFile(file, "bytes");
        const ZipResult result =
            ZipArchiver::zipFile(ZipRequest{file, q(out.folder), "Kalvio Archive", "11"});
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        const std::vector<ZipEntry> entries = readZip(result.archivePath.toStdString());
        // The fixture's own photo is in the same folder, so a count of one also shows that only
        // the requested file is packed.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].name, c.name);
        EXPECT_EQ(entries[0].bytes, "bytes");
        // Bit 11 of the zip flags declares the entry name to be UTF-8.
        EXPECT_EQ(entries[0].flag & (1u << 11), c.utf8 ? 1u << 11 : 0u);
    }
}

// The existing files and folders are created in the output folder before zipping; expected is the
// archive's bare file name there.
struct NumberingCase {
    const char* label;
    std::vector<std::string> existingFiles;
    std::vector<std::string> existingFolders;
    QString base;
    QString start;
    std::string expected;
};

// googletest finds this overload through the namespace of its argument, so it must stay in the
// same namespace as the struct.
void PrintTo(const NumberingCase& c, std::ostream* os)
{
    *os << c.label;
}

class ZipNumbering : public testing::TestWithParam<NumberingCase>
{
};

TEST_P(ZipNumbering, TakesTheFirstFreeNumberAndLeavesEverythingElseAlone)
{
    const NumberingCase& c = GetParam();
    OutputFolder out;
    for (const std::string& name : c.existingFiles) {
        // Each file contains its own name, so overwriting one or swapping two would show in the
        // check after zipping.
        writeFile(out.folder / name, "user file " + name);
    }
    for (const std::string& name : c.existingFolders) {
        fs::create_directory(out.folder / name);
        // The file inside shows that an existing folder was neither emptied nor replaced.
        writeFile(out.folder / name / "keep.txt", "keep");
    }

    const ZipResult result = ZipArchiver::zipFile(out.request(c.base, c.start));

    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.archivePath.toStdString(), (out.folder / c.expected).string());
    EXPECT_EQ(readZip((out.folder / c.expected).string()).size(), 1u);
    for (const std::string& name : c.existingFiles) {
        EXPECT_EQ(readFile(out.folder / name), "user file " + name);
    }
    for (const std::string& name : c.existingFolders) {
        EXPECT_EQ(readFile(out.folder / name / "keep.txt"), "keep");
    }
}

// An archive name is the base, one blank, the number and ".zip", which is why an empty base gives
// " 11.zip". With 11 and 12 taken, a start of 11 ends at 13. The labels become test names, so they
// must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZipNumbering,
    testing::Values(
        NumberingCase{
            "StartsAtTheStartNumber", {}, {}, "Kalvio Archive", "11", "Kalvio Archive 11.zip"},
        NumberingCase{"SkipsTakenNumbers",
                      {"Kalvio Archive 11.zip", "Kalvio Archive 12.zip"},
                      {},
                      "Kalvio Archive",
                      "11",
                      "Kalvio Archive 13.zip"},
        NumberingCase{"ZeroIsANumber", {}, {}, "Kalvio Archive", "0", "Kalvio Archive 0.zip"},
        NumberingCase{"TextThatIsNoNumberCountsAsZero", {}, {}, "Trip", "abc", "Trip 0.zip"},
        NumberingCase{"LeadingNumberOfMixedText", {}, {}, "Trip", " 7x", "Trip 7.zip"},
        NumberingCase{"EmptyBaseNameGivesALeadingBlank", {}, {}, "", "11", " 11.zip"},
        NumberingCase{"ArchiveWithoutNumberIsNeverTouched",
                      {"Kalvio Archive.zip"},
                      {},
                      "Kalvio Archive",
                      "11",
                      "Kalvio Archive 11.zip"},
        NumberingCase{"AFolderWithTheArchiveNameIsSkipped",
                      {},
                      {"Kalvio Archive 11.zip"},
                      "Kalvio Archive",
                      "11",
                      "Kalvio Archive 12.zip"},
        NumberingCase{"AFolderNamedLikeTheOldStagingFolderIsKept",
                      {},
                      {"Kalvio Archive 11"},
                      "Kalvio Archive",
                      "11",
                      "Kalvio Archive 11.zip"}),
    [](const testing::TestParamInfo<NumberingCase>& info) { return info.param.label; });

TEST(ZipArchiver, ADanglingLinkWithTheArchiveNameIsSkippedNotFollowed)
{
    OutputFolder out;
    const fs::path target = out.dir.path() / "elsewhere.zip";
    // The link's target does not exist, so a check that follows links would call this name free,
    // and writing through it would create elsewhere.zip outside the output folder.
    fs::create_symlink(target, out.folder / "Kalvio Archive 11.zip");
    const ZipResult result = ZipArchiver::zipFile(out.request());
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.archivePath, q(out.folder / "Kalvio Archive 12.zip"));
    EXPECT_FALSE(fs::exists(target));
}

// The calls depend on their order, since each finds the archives left by those before it. The
// empty base begins at 11 again because numbers are counted per base name.
TEST(ZipArchiver, RepeatedZipsCountOnFromTheSameStartNumber)
{
    OutputFolder out;
    EXPECT_EQ(ZipArchiver::zipFile(out.request()).archivePath,
              q(out.folder / "Kalvio Archive 11.zip"));
    EXPECT_EQ(ZipArchiver::zipFile(out.request()).archivePath,
              q(out.folder / "Kalvio Archive 12.zip"));
    EXPECT_EQ(ZipArchiver::zipFile(out.request("")).archivePath, q(out.folder / " 11.zip"));
    EXPECT_EQ(ZipArchiver::zipFile(out.request("")).archivePath, q(out.folder / " 12.zip"));
}

TEST(ZipArchiver, TheOutputFolderMayStartWithTilde)
{
    kalvio::test::TempHome home;
    const fs::path folder = fs::path(home.path().toStdString()) / "Pictures" / "Kalvio";
    fs::create_directories(folder);
    writeFile(folder / "a_optimized.jpg", "jpeg");
    // Only the output folder is written with a tilde and a closing slash. The returned path must
    // be the expanded one, without a doubled slash.
    const ZipResult result = ZipArchiver::zipFile(
        ZipRequest{folder / "a_optimized.jpg", "~/Pictures/Kalvio/", "Kalvio Archive", "11"});
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.archivePath, q(folder / "Kalvio Archive 11.zip"));
}

struct StartNumberCase {
    QString text;
    qint64 expected;
};

void PrintTo(const StartNumberCase& c, std::ostream* os)
{
    *os << "\"" << c.text.toStdString() << "\"";
}

class ZipStartNumber : public testing::TestWithParam<StartNumberCase>
{
};

TEST_P(ZipStartNumber, IsTheLeadingWholeNumber)
{
    EXPECT_EQ(ZipArchiver::startNumber(GetParam().text), GetParam().expected)
        << GetParam().text.toStdString();
}

// Blanks and one sign may come before the digits, and reading stops at the first other character,
// so "7abc" gives 7. Without any digit the result is 0, as for "-". Values outside the qint64
// range stop at its nearest limit instead of wrapping round.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZipStartNumber,
    testing::Values(StartNumberCase{"", 0}, StartNumberCase{"11", 11}, StartNumberCase{" 12", 12},
                    StartNumberCase{"+5", 5}, StartNumberCase{"-3", -3}, StartNumberCase{"7abc", 7},
                    StartNumberCase{"abc", 0}, StartNumberCase{"-", 0},
                    StartNumberCase{"99999999999999999999", std::numeric_limits<qint64>::max()},
                    StartNumberCase{"-99999999999999999999", std::numeric_limits<qint64>::min()}));

struct ZipFailureCase {
    const char* label;
    // Makes the request inside the output folder fixture.
    std::function<ZipRequest(const OutputFolder&)> request;
};

void PrintTo(const ZipFailureCase& c, std::ostream* os)
{
    *os << c.label;
}

class ZipFailure : public testing::TestWithParam<ZipFailureCase>
{
};

TEST_P(ZipFailure, AlertsAndLeavesNothingBehind)
{
    OutputFolder out;
    SystemLogCapture log;
    // Both levels are listed before the call, because a base name such as "../escaped" would place
    // its archive beside the output folder, not in it.
    const std::vector<std::string> before = listFolder(out.folder);
    const std::vector<std::string> outside = listFolder(out.dir.path());

    const ZipResult result = ZipArchiver::zipFile(GetParam().request(out));

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "Cannot zip selected file");
    EXPECT_TRUE(result.archivePath.isEmpty());
    EXPECT_EQ(listFolder(out.folder), before);
    EXPECT_EQ(listFolder(out.dir.path()), outside);
    // An assertion that stops the test, since the next line takes the first element of the list.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith("zipSelectedFile: "));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZipFailure,
    testing::Values(ZipFailureCase{"RowNotProcessed",
                                   [](const OutputFolder& o) {
                                       ZipRequest r = o.request();
                                       r.filePath.clear();
                                       return r;
                                   }},
                    ZipFailureCase{"RowWithDash",
                                   [](const OutputFolder& o) {
                                       ZipRequest r = o.request();
                                       r.filePath = "-";
                                       return r;
                                   }},
                    ZipFailureCase{"RowWithEngineError",
                                   [](const OutputFolder& o) {
                                       ZipRequest r = o.request();
                                       r.filePath =
                                           "Error: failed to write (already exists?) /x.jpg";
                                       return r;
                                   }},
                    ZipFailureCase{"OutputFileGone",
                                   [](const OutputFolder& o) {
                                       ZipRequest r = o.request();
                                       r.filePath = o.folder / "gone_optimized.jpg";
                                       return r;
                                   }},
                    ZipFailureCase{"OutputIsAFolder",
                                   [](const OutputFolder& o) {
                                       ZipRequest r = o.request();
                                       // An existing path that is a folder, so checking only that
                                       // the path exists would not be enough to refuse it.
                                       r.filePath = o.dir.path();
                                       return r;
                                   }},
                    ZipFailureCase{"OutputFolderMissing",
                                   [](const OutputFolder& o) {
                                       ZipRequest r = o.request();
                                       // The comparison of the parent folder's listing also shows
                                       // that the missing folder is not created.
                                       r.outputFolder = q(o.dir.path() / "missing");
                                       return r;
                                   }},
                    ZipFailureCase{"OutputFolderIsAFile",
                                   [](const OutputFolder& o) {
                                       ZipRequest r = o.request();
                                       r.outputFolder = q(o.file);
                                       return r;
                                   }},
                    ZipFailureCase{"BaseNameLeavingTheFolder",
                                   [](const OutputFolder& o) {
                                       // Joined to the folder, this would name "../escaped
                                       // 11.zip", which lies in the temporary folder next to
                                       // "out".
                                       return o.request("../escaped");
                                   }},
                    ZipFailureCase{"BaseNameIntoASubfolder",
                                   [](const OutputFolder& o) {
                                       return o.request("sub/name");
                                   }}),
    [](const testing::TestParamInfo<ZipFailureCase>& info) { return info.param.label; });

// Opening a FIFO for reading normally blocks until a writer appears, and none ever does here, so
// waiting would hang the test instead of failing it.
TEST(ZipArchiver, AFifoNamedLikeTheOutputIsRefusedWithoutWaiting)
{
    OutputFolder out;
    const fs::path fifo = out.folder / "pipe_optimized.jpg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const ZipResult result =
        ZipArchiver::zipFile(ZipRequest{fifo, q(out.folder), "Kalvio Archive", "11"});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(listFolder(out.folder),
              (std::vector<std::string>{"photo_optimized.jpg", "pipe_optimized.jpg"}));
}

TEST(ZipArchiver, AWriteThatFailsPartWayLeavesNoArchive)
{
    OutputFolder out;
    writeFile(out.file, randomBytes(300000)); // incompressible: the archive is as large
    ZipResult result;
    {
        // The inner scope confines the limit to the zip call; the 300000-byte source is written
        // before it. As the noise does not shrink, the archive passes 65536 bytes and the write
        // fails with part of the data already out.
        kalvio::test::FileSizeLimit limit(64 * 1024);
        result = ZipArchiver::zipFile(out.request());
    }
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "Cannot zip selected file");
    EXPECT_EQ(listFolder(out.folder), std::vector<std::string>{"photo_optimized.jpg"});
}

TEST(ExportAlert, IsTitledErrorWithTheTextAndTheOneButtonDone)
{
    // Uses the constant itself, while the literal expected below is the same text the failure
    // tests expect in result.error, which ties the alert to the reported error.
    const auto box = ExportAlert::create(ZipArchiver::kCannotZip);
    EXPECT_EQ(box->windowTitle(), "Error");
    EXPECT_EQ(box->text(), "Error");
    EXPECT_EQ(box->informativeText(), "Cannot zip selected file");
    // Stops the test unless there is exactly one button, so the calls to first() below have an
    // element to return.
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons().first()->text(), "Done");
    // defaultButton() returns a QPushButton pointer and the list holds QAbstractButton pointers;
    // the cast gives both sides one type, and the comparison is by identity.
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->buttons().first());
}
