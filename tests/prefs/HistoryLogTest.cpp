// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/HistoryLog.h"
#include "../platform/TempHome.h"
#include "fakes/SystemLogCapture.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace kalvio;

using kalvio::test::TempHome;

namespace
{

// Checks the history log: creating it, appending records, moving it aside and the exact text of
// each kind of record. The tests work on a real file in a TempHome, which must exist before the
// log path is asked for, and read it back with the helper below. Appending does not create the
// log, so tests that expect records in it call createLogFile or toggleLog first. Failures go to
// the system log, where a SystemLogCapture picks them up.
QString readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// Matches the date line a new log starts with, such as "2019-06-01 14:03:59 +0200" and its
// newline. A pattern is needed because createLogFile takes no moment that a test could set.
const QRegularExpression
    kDateLine(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}\n$"));

// A fixed offset of 7200 seconds, which is +0200, keeps the expected texts the same in whatever
// time zone the tests run.
const QDateTime kMoment(QDate(2019, 6, 1), QTime(14, 3, 59), Qt::OffsetFromUTC, 7200);

} // namespace

TEST(HistoryLog, TheLogLivesInTheStateFolder)
{
    TempHome home;
    EXPECT_EQ(HistoryLog::logFileName(), home.logFile());
}

TEST(HistoryLog, CreateWritesTheDateLineAndLeavesAnExistingLogAlone)
{
    TempHome home;
    SystemLogCapture capture;
    HistoryLog::createLogFile();
    const QString first = readAll(home.logFile());
    EXPECT_TRUE(kDateLine.match(first).hasMatch()) << first.toStdString();

    HistoryLog::addToLog(QStringLiteral("record\n"), HistoryLog::logFileName());
    // The second call must neither empty the log nor add another date line, so the content stays
    // the first line plus the record.
    HistoryLog::createLogFile();
    EXPECT_EQ(readAll(home.logFile()), first + QStringLiteral("record\n"));
    EXPECT_TRUE(capture.lines().isEmpty());
}

TEST(HistoryLog, CreateFailureLogsTheDescription)
{
    TempHome home;
    // A file where the log's folder should be.
    QDir().mkpath(home.path() + QStringLiteral("/.local/state"));
    QFile blocker(home.path() + QStringLiteral("/.local/state/Kalvio"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SystemLogCapture capture;
    HistoryLog::createLogFile();
    // The text describes a system error, so only its presence is checked and not its wording.
    ASSERT_EQ(capture.lines().size(), 1);
    EXPECT_FALSE(capture.lines().first().isEmpty());
}

TEST(HistoryLog, WithNoLogAnAppendOnlyLogsTheDiagnostic)
{
    TempHome home;
    SystemLogCapture capture;
    // Launch and quit with the log absent.
    HistoryLog::addToLog(HistoryLog::applicationStartedRecord(QDateTime::currentDateTime()),
                         HistoryLog::logFileName());
    HistoryLog::addToLog(HistoryLog::applicationQuitRecord(QDateTime::currentDateTime()),
                         HistoryLog::logFileName());
    const QString line = QStringLiteral("addToLog failed, \n\tLog Path '%1'").arg(home.logFile());
    // One line for each of the two appends: a failed append is reported every time, not just once.
    EXPECT_EQ(capture.lines(), QStringList({line, line}));
    EXPECT_FALSE(QFileInfo::exists(home.logFile()));
    // Not even the folder may be made, so that quitting and starting without a log leaves no trace
    // on the disk.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(home.logFile()).absolutePath()));
}

TEST(HistoryLog, ANullTextIsNoData)
{
    TempHome home;
    HistoryLog::createLogFile();
    SystemLogCapture capture;
    HistoryLog::addToLog(QString(), HistoryLog::logFileName());
    EXPECT_EQ(capture.lines(), QStringList{QStringLiteral("no data")});
}

// Every record ends its line, the failure records too, so no record runs into
// the next; and a name cannot add a line of its own (a newline in a file name).
TEST(HistoryLog, RecordsAreAppendedAsUtf8EachOnItsOwnLines)
{
    TempHome home;
    HistoryLog::createLogFile();
    const QString log = HistoryLog::logFileName();
    const QString firstLine = readAll(log);
    HistoryLog::addToLog(HistoryLog::imageUnreadableRecord(QStringLiteral("/p/Überfahrt.heic")),
                         log);
    HistoryLog::addToLog(HistoryLog::outputUnreadableRecord(QStringLiteral("No such file")), log);
    HistoryLog::addToLog(
        HistoryLog::imageUnreadableRecord(QStringLiteral("/p/a\nApplication Quit at x.jpg")), log);
    HistoryLog::addToLog(HistoryLog::batchStartRecord(3, 0), log);
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The literal is split after \x9c because a hex escape takes in all hex digits that follow,
    // and the b and e of "berfahrt" are such digits. The newline in the third path is written as
    // the four characters \x0a, so the made-up quit record stays inside its line.
    EXPECT_EQ(bytes, firstLine.toUtf8() +
                         QByteArray("Unable to read image: /p/\xc3\x9c"
                                    "berfahrt.heic\n"
                                    "get attributes: No such file\n"
                                    "Unable to read image: /p/a\\x0aApplication Quit at x.jpg\n"
                                    "3 files added for total of 0\n"));
}

// The log is appended to only when it is a regular file of the user's own,
// reached without a link: run with another user's home, a link planted there
// must not lead the records into a file of that user's choosing.
TEST(HistoryLog, AppendsNeitherThroughALinkNorToAnotherUsersFile)
{
    TempHome home;
    HistoryLog::createLogFile();
    const QString log = HistoryLog::logFileName();
    const QString target = QFileInfo(log).absolutePath() + QStringLiteral("/target.txt");
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep\n");
    }
    ASSERT_TRUE(QFile::remove(log));
    // The link stands at the log's own path and leads to target.txt, so a plain open for appending
    // would write into that file.
    ASSERT_TRUE(QFile::link(target, log));
    SystemLogCapture captured;
    HistoryLog::addToLog(HistoryLog::batchStartRecord(1, 0), log);
    EXPECT_EQ(readAll(target), QStringLiteral("keep\n"));
    EXPECT_TRUE(captured.contains(QStringLiteral("addToLog failed, \n\tLog Path '%1'").arg(log)));

    // Only root can give a file to another user, so this half is left out in ordinary runs.
    if (::geteuid() == 0) {
        // QFile::copy does not replace an existing file, so the link has to go before a regular
        // file can take its place.
        ASSERT_TRUE(QFile::remove(log));
        ASSERT_TRUE(QFile::copy(target, log));
        ASSERT_EQ(::chown(QFile::encodeName(log).constData(), 1, 1), 0);
        HistoryLog::addToLog(HistoryLog::batchStartRecord(1, 0), log);
        EXPECT_EQ(readAll(log), QStringLiteral("keep\n")) << "another user's file";
        EXPECT_TRUE(captured.contains(
            QStringLiteral("addToLog refused, not a file of this user's own, \n\tLog Path '%1'")
                .arg(log)));
    }
}

TEST(HistoryLog, TwoThreadsAppendingKeepEveryRecordWholeAndInOrder)
{
    TempHome home;
    HistoryLog::createLogFile();
    const QString log = HistoryLog::logFileName();
    const int records = 2000;
    // The lambda can use records without capturing it because it is a const int with a constant
    // initializer; a count worked out at run time would have to be captured.
    const auto append = [&log](const QString& thread) {
        for (int i = 0; i < records; ++i) {
            HistoryLog::addToLog(
                HistoryLog::fileOptimizedRecord(
                    QStringLiteral("/out/%1/photo%2_optimized.jpg").arg(thread).arg(i), 45, 1.25),
                log);
        }
    };
    std::thread a(append, QStringLiteral("A"));
    std::thread b(append, QStringLiteral("B"));
    a.join();
    b.join();

    const QStringList lines = readAll(log).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One date line plus 2 threads with 2000 records of 2 lines each make 8001. SkipEmptyParts
    // drops the empty piece after the last newline.
    ASSERT_EQ(lines.size(), 1 + 2 * 2 * records);
    const QRegularExpression pathLine(
        QStringLiteral("^Path to optimize: /out/([AB])/photo(\\d+)_optimized\\.jpg$"));
    // The next photo number expected from thread A and from thread B. The two may interleave in
    // any order, but each must keep its own.
    int next[2] = {0, 0};
    // Starts after the date line and steps by whole records; a record torn apart by the other
    // thread would put a wrong line at one of the two places.
    for (int i = 1; i < lines.size(); i += 2) {
        const auto match = pathLine.match(lines[i]);
        ASSERT_TRUE(match.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(lines[i + 1], QStringLiteral("\t45 %, Optimization time = 1.25 sec (0.02 min)"));
        const int thread = match.captured(1) == QLatin1String("A") ? 0 : 1;
        EXPECT_EQ(match.captured(2).toInt(), next[thread]++);
    }
    EXPECT_EQ(next[0], records);
    EXPECT_EQ(next[1], records);
}

TEST(HistoryLog, ToggleCreatesAMissingLogAndMovesAnExistingOneAside)
{
    TempHome home;
    const QDateTime now = QDateTime::currentDateTime();
    // The result tells whether a log is in place afterwards: true once it is created, false once
    // it has been moved aside.
    EXPECT_TRUE(HistoryLog::toggleLog(now));
    // The moment passed in is the one written, so here the date line can be compared exactly.
    EXPECT_EQ(readAll(home.logFile()), HistoryLog::createdRecord(now));

    EXPECT_FALSE(HistoryLog::toggleLog(now));
    EXPECT_FALSE(QFileInfo::exists(home.logFile()));
    const QString archive = Paths::archivedLogPath(home.logFile(), now);
    EXPECT_TRUE(archive.endsWith(
        now.toString(QStringLiteral("'Kalvio History-'yyyy.MM.dd HH.mm.ss'.log'"))));
    EXPECT_EQ(readAll(archive), HistoryLog::createdRecord(now));
}

TEST(HistoryLog, TwoTogglesInOneSecondLeaveTheSecondLogInPlace)
{
    TempHome home;
    const QDateTime second(QDate(2019, 6, 1), QTime(14, 3, 59));
    HistoryLog::createLogFile();
    HistoryLog::addToLog(QStringLiteral("first log\n"), HistoryLog::logFileName());
    EXPECT_FALSE(HistoryLog::toggleLog(second));
    HistoryLog::createLogFile();
    HistoryLog::addToLog(QStringLiteral("second log\n"), HistoryLog::logFileName());

    SystemLogCapture capture;
    // Half a second later the archive name is still the one for 14.03.59, which is taken. The log
    // then stays where it is, the result is true, and the older archive is not overwritten.
    EXPECT_TRUE(HistoryLog::toggleLog(second.addMSecs(500)));
    EXPECT_TRUE(readAll(home.logFile()).endsWith(QStringLiteral("second log\n")));
    EXPECT_TRUE(readAll(Paths::archivedLogPath(home.logFile(), second))
                    .endsWith(QStringLiteral("first log\n")));
    EXPECT_TRUE(capture.lines().isEmpty());
}

TEST(HistoryLog, DatesCarryTheOffsetAsSignAndFourDigits)
{
    EXPECT_EQ(HistoryLog::dateText(kMoment), QStringLiteral("2019-06-01 14:03:59 +0200"));
    // The offset is -(3 * 3600 + 1800) = -12600 seconds, three and a half hours west, which has to
    // read -0330. The half hour shows that minutes are kept and that the sign covers both parts.
    const QDateTime west(QDate(2019, 12, 31), QTime(23, 0, 5), Qt::OffsetFromUTC,
                         -(3 * 3600 + 1800));
    EXPECT_EQ(HistoryLog::dateText(west), QStringLiteral("2019-12-31 23:00:05 -0330"));
    EXPECT_EQ(HistoryLog::dateText(QDateTime(QDate(2019, 1, 2), QTime(3, 4, 5), Qt::UTC)),
              QStringLiteral("2019-01-02 03:04:05 +0000"));
}

TEST(HistoryLog, RecordTextsAreThePartsFormats)
{
    EXPECT_EQ(HistoryLog::createdRecord(kMoment), QStringLiteral("2019-06-01 14:03:59 +0200\n"));
    EXPECT_EQ(HistoryLog::applicationStartedRecord(kMoment),
              QStringLiteral("Application Started at 2019-06-01 14:03:59 +0200\n"));
    EXPECT_EQ(HistoryLog::applicationQuitRecord(kMoment),
              QStringLiteral("Application Quit at 2019-06-01 14:03:59 +0200\n"));
    EXPECT_EQ(HistoryLog::batchStartRecord(3, 0), QStringLiteral("3 files added for total of 0\n"));
    // Minutes are rounded to one significant digit: 2.5 / 60 is 0.0417, written as 0.04.
    EXPECT_EQ(HistoryLog::fileOptimizedRecord(QStringLiteral("/o/a_optimized.jpg"), 45, 2.5),
              QStringLiteral("Path to optimize: /o/a_optimized.jpg\n\t45 %, Optimization time = "
                             "2.5 sec (0.04 min)\n"));
    // With one significant digit 754.125 / 60 = 12.57 minutes turns into 1e+01, while the seconds
    // keep all their digits.
    EXPECT_EQ(HistoryLog::fileOptimizedRecord(QStringLiteral("/o/b.jpg"), 0, 754.125),
              QStringLiteral("Path to optimize: /o/b.jpg\n\t0 %, Optimization time = 754.125 sec "
                             "(1e+01 min)\n"));
    EXPECT_EQ(HistoryLog::engineErrorRecord(QStringLiteral("/s/a.jpg"),
                                            QStringLiteral("Error: Bad Export Path!")),
              QStringLiteral("File: /s/a.jpg\n\tError: Bad Export Path!\n"));
    EXPECT_EQ(HistoryLog::outputUnreadableRecord(QStringLiteral("No such file")),
              QStringLiteral("get attributes: No such file"));
}
