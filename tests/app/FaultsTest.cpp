// SPDX-License-Identifier: GPL-3.0-or-later
// Faults from outside while photos are being written: the output folder
// removed under a batch, a full disk, the process killed. Whatever happens,
// no partial file stands under a result name, no source is touched, the
// settings survive and the next start works.
#include "PhotoCopies.h"
#include "app/Application.h"
#include "fakes/FileManagerRevealFake.h"
#include "fakes/NotifierFake.h"
#include "fakes/SettingsStoreFake.h"
#include "platform/SettingsStoreQt.h"
#include "prefs/Preferences.h"
#include "support/FolderListing.h"
#include "support/FolderSnapshot.h"
#include "support/TestPhotos.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kalvio;

namespace fs = std::filesystem;
using kalvio::test::expectOnlyWholeJpegs;
using kalvio::test::listFolder;
using kalvio::test::photoCopies;
using kalvio::test::readFile;
using kalvio::test::snapshotFolder;
using kalvio::test::TempDir;

namespace
{

QString q(const fs::path& p)
{
    return QString::fromStdString(p.string());
}

bool waitFor(const std::function<bool()>& done, int ms = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QThread::msleep(20);
    }
    return done();
}

QProcessEnvironment isolatedEnvironment(const TempDir& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), q(home.path()));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), q(home.path() / "config"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), q(home.path() / "state"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), q(home.path() / "run"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // No session bus: notices fall back to the log instead of waiting.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=/nonexistent"));
    fs::create_directories(home.path() / "run");
    fs::permissions(home.path() / "run", fs::perms::owner_all);
    return env;
}

// Runs kalvio-optimize --json -o OUT on `input` with OUT a tmpfs of `size`
// in a mount namespace of its own; its report goes to `report` and what OUT
// held at the end to `copied`. The exit status, or 77 where no namespace can
// be made.
int runOnSmallDisk(const char* size, const fs::path& input, const fs::path& out,
                   const fs::path& report, const fs::path& copied)
{
    fs::create_directories(out);
    const std::string options = std::string("size=") + size;
    const pid_t child = ::fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        // Only async-signal-safe work and exec from here.
        const int flags = ::geteuid() == 0 ? CLONE_NEWNS : (CLONE_NEWUSER | CLONE_NEWNS);
        if (::unshare(flags) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", out.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            ::_exit(77);
        }
        // The tool runs in the namespace; a shell then copies out what the
        // small disk holds, since the mount goes with the namespace.
        const char* script = "\"$0\" --json -o \"$1\" \"$2\" > \"$3\" 2>/dev/null; "
                             "status=$?; cp -a \"$1\"/. \"$4\"/ && exit $status";
        ::mkdir(copied.c_str(), 0700);
        ::execl("/bin/sh", "sh", "-c", script, KALVIO_OPTIMIZE_EXE, out.c_str(), input.c_str(),
                report.c_str(), copied.c_str(), static_cast<char*>(nullptr));
        ::_exit(78);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

} // namespace

// A disk that fills up under a batch: the photos that fit are written, those
// that do not fit fail with the system's reason; what is there is whole.
TEST(Faults, AFullDiskFailsPhotosWithoutPartialFiles)
{
    KALVIO_REQUIRE_PHOTOS();
    TempDir tmp;
    const QStringList sources = photoCopies(tmp.path() / "in", 4);
    const auto before = snapshotFolder(tmp.path() / "in");
    const fs::path out = tmp.path() / "out";
    const fs::path report = tmp.path() / "report.json";
    const fs::path listing = tmp.path() / "listing";
    const int status = runOnSmallDisk("300k", tmp.path() / "in", out, report, listing);
    if (status == 77) {
        GTEST_SKIP() << "no mount namespace here for a small tmpfs (needs user namespaces or root)";
    }
    EXPECT_EQ(status, 1) << "some photos must have failed for want of space";
    const std::string lines = readFile(report);
    EXPECT_NE(lines.find("No space left on device"), std::string::npos) << lines;
    EXPECT_NE(lines.find("\"status\":\"optimized\""), std::string::npos) << lines;
    expectOnlyWholeJpegs(listing);
    EXPECT_FALSE(listFolder(listing).empty());
    EXPECT_TRUE(listFolder(out).empty()) << "the tool wrote past its tmpfs";
    EXPECT_EQ(snapshotFolder(tmp.path() / "in"), before);
}

// The JPEG is not smaller, and the copy of the source that should be the
// output finds no room: the photo fails, the JPEG (never written, as it was
// not to stay) does not take the copy's place, and nothing is left.
TEST(Faults, AFullDiskWhileKeepingTheSourceLeavesNoLargerOutput)
{
    TempDir tmp;
    fs::create_directories(tmp.path() / "in");
    // One bit of noise per pixel: a small PNG, but a far larger JPEG, and more
    // than the one page of the disk below.
    QImage noise(256, 256, QImage::Format_Mono);
    noise.setColorCount(2);
    noise.setColor(0, qRgb(0, 0, 0));
    noise.setColor(1, qRgb(255, 255, 255));
    std::mt19937 random(7);
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x) {
            noise.setPixel(x, y, random() & 1u);
        }
    }
    ASSERT_TRUE(noise.save(q(tmp.path() / "in" / "noise.png")));
    ASSERT_GT(fs::file_size(tmp.path() / "in" / "noise.png"), 4096u);
    const fs::path report = tmp.path() / "report.json";
    const fs::path listing = tmp.path() / "listing";
    const int status =
        runOnSmallDisk("4k", tmp.path() / "in" / "noise.png", tmp.path() / "out", report, listing);
    if (status == 77) {
        GTEST_SKIP() << "no mount namespace here for a small tmpfs (needs user namespaces or root)";
    }
    EXPECT_EQ(status, 1);
    const std::string lines = readFile(report);
    EXPECT_NE(lines.find("\"status\":\"failed\""), std::string::npos) << lines;
    EXPECT_NE(lines.find("copy failed: "), std::string::npos) << lines;
    EXPECT_NE(lines.find("\"output\":null"), std::string::npos) << lines;
    EXPECT_TRUE(listFolder(listing).empty()) << "something was left";
}

// kalvio-optimize killed while it writes: whole JPEGs only, sources as they
// were.
TEST(Faults, KillingTheToolMidBatchLeavesOnlyWholeFiles)
{
    KALVIO_REQUIRE_PHOTOS();
    TempDir tmp;
    TempDir home;
    const QStringList sources = photoCopies(tmp.path() / "in", 6);
    const auto before = snapshotFolder(tmp.path() / "in");
    const fs::path out = tmp.path() / "out";
    fs::create_directories(out);

    QProcess tool;
    tool.setProcessEnvironment(isolatedEnvironment(home));
    tool.start(QStringLiteral(KALVIO_OPTIMIZE_EXE),
               {QStringLiteral("-o"), q(out), q(tmp.path() / "in")});
    ASSERT_TRUE(tool.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return listFolder(out).size() >= 2; }));
    ::kill(static_cast<pid_t>(tool.processId()), SIGKILL);
    ASSERT_TRUE(tool.waitForFinished(10000));
    EXPECT_LT(listFolder(out).size(), size_t(sources.size())) << "the batch ended before the kill";
    expectOnlyWholeJpegs(out);
    EXPECT_EQ(snapshotFolder(tmp.path() / "in"), before);
}

// The program killed in a batch: its settings file is intact and a new start
// (despite the stale single-instance socket) takes files again.
TEST(Faults, KillingTheProgramMidBatchKeepsSettingsAndTheNextStartWorks)
{
    KALVIO_REQUIRE_PHOTOS();
    TempDir tmp;
    TempDir home;
    const QProcessEnvironment env = isolatedEnvironment(home);
    const QStringList sources = photoCopies(tmp.path() / "in", 6);
    const auto before = snapshotFolder(tmp.path() / "in");
    const fs::path out = tmp.path() / "out";
    fs::create_directories(out);
    const QString settingsFile = q(home.path() / "config" / "Kalvio" / "Kalvio.conf");
    {
        SettingsStoreQt store(settingsFile);
        Preferences prefs(store);
        prefs.load();
        prefs.setOutputPath(q(out));
        prefs.save();
        ASSERT_TRUE(store.sync());
    }

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(KALVIO_APP_EXE), sources);
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return !listFolder(out).empty(); }));
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(10000));
    expectOnlyWholeJpegs(out);
    EXPECT_EQ(snapshotFolder(tmp.path() / "in"), before);
    {
        // The program rewrites the file at start (its last-run date); what
        // counts is that it still reads, with the settings in it.
        SettingsStoreQt store(settingsFile);
        Preferences prefs(store);
        prefs.load();
        EXPECT_EQ(prefs.outputPath(), q(out));
        EXPECT_TRUE(store.value(QStringLiteral("LastUpdate")).isValid());
    }

    // The next start finds the killed one's socket and must not hand its
    // files to a program that is gone.
    const fs::path extra = tmp.path() / "later.jpg";
    fs::copy_file(kalvio::test::photo("orientation_1.jpg"), extra);
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(KALVIO_APP_EXE), {q(extra)});
    ASSERT_TRUE(second.waitForStarted());
    EXPECT_TRUE(waitFor([&] { return fs::exists(out / "later_optimized.jpg"); }))
        << "the next start did not optimize its file";
    EXPECT_EQ(second.state(), QProcess::Running) << second.readAllStandardError().toStdString();
    second.terminate();
    second.waitForFinished(10000);
    expectOnlyWholeJpegs(out);
}

// --help and --version answer and end; they never open a window or take the
// word for a photo.
TEST(Program, HelpAndVersionAnswerWithoutAWindow)
{
    TempDir home;
    struct Case {
        const char* argument;
        const char* starts;
    };
    for (const Case& c : {Case{"--help", "Usage: kalvio [FILE...]"}, Case{"-h", "Usage: kalvio"},
                          Case{"--version", "kalvio "}}) {
        SCOPED_TRACE(c.argument);
        QProcess program;
        program.setProcessEnvironment(isolatedEnvironment(home));
        program.start(QStringLiteral(KALVIO_APP_EXE), {QString::fromLatin1(c.argument)});
        ASSERT_TRUE(program.waitForFinished(30000)) << "it opened its window instead";
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_TRUE(program.readAllStandardOutput().startsWith(c.starts));
    }
}
