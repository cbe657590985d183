// SPDX-License-Identifier: GPL-3.0-or-later
// The window's batches end to end, headless, on real photos and hostile
// inputs: from the dropped paths to the rows, the records and the notices.
#include "app/BatchController.h"
#include "app/MainWindow.h"
#include "app/RowTexts.h"
#include "fakes/FileManagerRevealFake.h"
#include "fakes/NotifierFake.h"
#include "fakes/SettingsStoreFake.h"
#include "fakes/SystemLogCapture.h"
#include "pipeline/PhotoOutcome.h"
#include "pipeline/ShownReason.h"
#include "prefs/HistoryLog.h"
#include "support/AppWithFakes.h"
#include "support/BadInputs.h"
#include "support/DamagedJpeg.h"
#include "support/ExifFixture.h"
#include "support/FolderListing.h"
#include "support/FolderSnapshot.h"
#include "support/TestPhotos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <sys/stat.h>

using namespace kalvio;

namespace fs = std::filesystem;
using kalvio::test::TempDir;

namespace
{

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The program with fakes around it, no window; each batch runs to its end
// while the test waits, and what it said on the status line is kept.
class WorkerFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        QObject::connect(&mApp.app().batches(), &BatchController::statusChanged,
                         [this](const QString& text) { mStatusHistory << text; });
        QObject::connect(
            &mApp.app().batches(), &BatchController::progressChanged,
            [this](int done, int total, double) { mProgress.emplace_back(done, total); });
    }

    QString outDir() const { return mApp.outDir(); }
    // p0.jpg ... p3.jpg, copies of one small photo; fewer when a copy failed.
    QStringList fourCopies() const
    {
        QStringList photos;
        for (int i = 0; i < 4; ++i) {
            const QString copy = q(mTmp.file("p" + std::to_string(i) + ".jpg"));
            if (QFile::copy(q(kalvio::test::photo("orientation_1.jpg")), copy)) {
                photos << copy;
            }
        }
        return photos;
    }
    std::vector<PhotoRow> rows() { return mApp.rows(); }
    void run(const QStringList& paths) { mApp.runBatch(paths); }
    QString status() const { return mStatusHistory.value(mStatusHistory.size() - 1); }
    // A tiny PNG of flat colour: far smaller than any progressive JPEG.
    QString flatPng() const
    {
        const QString png = q(mTmp.file("flat.png"));
        QImage flat(16, 16, QImage::Format_RGB32);
        flat.fill(Qt::darkCyan);
        return flat.save(png) ? png : QString();
    }

    kalvio::test::AppWithFakes mApp;
    const TempDir& mTmp = mApp.tmp();
    SettingsStoreFake& mStore = mApp.store;
    NotifierFake& mNotifier = mApp.notifier;
    FileManagerRevealFake& mReveal = mApp.reveal;
    QStringList mStatusHistory;
    std::vector<std::pair<int, int>> mProgress;
};

} // namespace

// A dropped folder is walked as kalvio-optimize walks it: its photos in name
// order, hidden files and earlier outputs passed over, other files ignored.
TEST_F(WorkerFixture, OptimizesPhotosAndWalksFolders)
{
    KALVIO_REQUIRE_PHOTOS();
    SystemLogCapture log;
    const QString photo = q(kalvio::test::photo("nikon_d750_small.jpg"));
    const QString album = q(mTmp.file("album"));
    ASSERT_TRUE(QDir().mkpath(album + QStringLiteral("/inner")));
    const QString small = q(kalvio::test::photo("orientation_1.jpg"));
    for (const char* name : {"b.jpg", "a.jpg", "inner/c.jpg", ".hidden.jpg", "a_optimized.jpg"}) {
        ASSERT_TRUE(QFile::copy(small, album + QLatin1Char('/') + QLatin1String(name))) << name;
    }
    ASSERT_TRUE(QFile(album + QStringLiteral("/notes.txt")).open(QIODevice::WriteOnly));
    run({q(kalvio::test::photo("canon_eos_50d_adobe_rgb.jpg")), album, photo});

    QStringList taken;
    for (const PhotoRow& row : rows()) {
        taken << displayPath(row.path);
    }
    EXPECT_EQ(taken,
              (QStringList{q(kalvio::test::photo("canon_eos_50d_adobe_rgb.jpg")),
                           album + QStringLiteral("/a.jpg"), album + QStringLiteral("/b.jpg"),
                           album + QStringLiteral("/inner/c.jpg"), photo}));
    ASSERT_EQ(mNotifier.notices().size(), 1); // the batch summary, no refusal
    EXPECT_FALSE(log.contains(QStringLiteral("ignoring directory")));

    const PhotoRow row = rows()[4];
    EXPECT_EQ(row.name(), QStringLiteral("nikon_d750_small.jpg"));
    EXPECT_EQ(displayPath(row.output()),
              outDir() + QStringLiteral("/nikon_d750_small_optimized.jpg"));
    EXPECT_EQ(RowTexts::icon(row), RowTexts::Icon::Check);
    EXPECT_TRUE(row.processed()) << "it no longer spins";
    EXPECT_TRUE(RowTexts::timeText(row).endsWith(QStringLiteral(" sec")));
    const qint64 before = QFileInfo(photo).size();
    const qint64 after = QFileInfo(row.output()).size();
    ASSERT_LT(after, before);
    const int p = static_cast<int>(static_cast<double>(after) / before * 100.0);
    EXPECT_EQ(RowTexts::savingsText(row), QStringLiteral("%1%").arg(100 - p));
    EXPECT_GE(mApp.app().totals().batchTotalsSaved(), before - after);
    EXPECT_TRUE(mStatusHistory.contains(QStringLiteral("Processing: nikon_d750_small.jpg")));
}

// A stopped batch marks the photos it did not start "Stopped" (not processed:
// a later batch takes them up), and the progress display counts and ends.
TEST_F(WorkerFixture, StoppedPhotosWaitForTheNextBatch)
{
    KALVIO_REQUIRE_PHOTOS();
    const QStringList photos = fourCopies();
    ASSERT_EQ(photos.size(), 4);
    BatchProbe probe;
    probe.turnBegins = [](PhotoBatch& batch, const std::filesystem::path& source) {
        if (source.filename() == "p0.jpg") {
            batch.stop();
        }
    };
    mApp.app().batches().setProbe(probe);
    run(photos);
    const std::vector<PhotoRow> all = rows();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_TRUE(all[0].processed());
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(RowTexts::savingsText(all[i]), QStringLiteral("Stopped"));
        EXPECT_EQ(RowTexts::timeText(all[i]), QStringLiteral("\u2013"));
        EXPECT_FALSE(all[i].processed());
    }
    ASSERT_GE(mProgress.size(), 3u);
    EXPECT_EQ(mProgress.front(), std::make_pair(0, 4));
    EXPECT_EQ(mProgress[1], std::make_pair(1, 4));
    EXPECT_EQ(mProgress.back(), std::make_pair(0, 0)) << "the display ends with the batch";

    // The next batch takes the stopped photos up again, first.
    mApp.app().batches().setProbe({});
    mProgress.clear();
    run({});
    for (const PhotoRow& row : rows()) {
        EXPECT_TRUE(row.processed());
    }
    EXPECT_EQ(mProgress.front(), std::make_pair(0, 3));
}

// Quitting while a batch runs asks first: "keep working" changes nothing;
// "stop and quit" ends the batch after the photo in progress, whose result
// and saving are recorded, and leaves the rest untouched for next time.
TEST_F(WorkerFixture, QuittingDuringABatchAsksAndLosesNothingThatFinished)
{
    KALVIO_REQUIRE_PHOTOS();
    const QStringList photos = fourCopies();
    ASSERT_EQ(photos.size(), 4);
    std::mutex mutex;
    std::condition_variable released;
    bool go = false;
    std::atomic<bool> inTurn = false;
    BatchProbe probe;
    probe.turnBegins = [&](PhotoBatch&, const std::filesystem::path& source) {
        if (source.filename() == "p0.jpg") {
            inTurn = true;
            std::unique_lock lock(mutex);
            released.wait(lock, [&go] { return go; });
        }
    };
    Application& app = mApp.app();
    app.batches().setProbe(probe);
    int asked = 0;
    bool answer = false;
    app.setQuitQuestion([&] {
        ++asked;
        return answer;
    });
    EXPECT_TRUE(app.mayQuit()) << "nothing runs: nothing to ask";
    EXPECT_EQ(asked, 0);
    app.openFiles(kalvio::test::pathsOf(photos));
    ASSERT_TRUE(app.batches().busy());
    while (!inTurn) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_FALSE(app.mayQuit()) << "keep working";
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(app.batches().busy());
    answer = true;
    EXPECT_FALSE(app.mayQuit()) << "stop, then quit once the photo in progress is recorded";
    EXPECT_FALSE(app.mayQuit());
    EXPECT_EQ(asked, 2) << "asked once; the quit is under way";
    {
        std::lock_guard lock(mutex);
        go = true;
    }
    released.notify_all();
    app.batches().waitUntilIdle();
    const std::vector<PhotoRow> all = rows();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_TRUE(all[0].processed());
    EXPECT_FALSE(all[0].output().empty());
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(all[i].state, PhotoRow::State::Stopped) << i;
    }
    EXPECT_GT(app.totals().batchTotalsSaved(), 0);
    EXPECT_GT(mStore.value(QStringLiteral("Prefs"))
                  .toMap()
                  .value(QStringLiteral("mTotalSaved"))
                  .toLongLong(),
              0)
        << "stored with the batch's end";
    EXPECT_TRUE(app.mayQuit()) << "nothing runs any more";
}

TEST(ProgressText, CountsAndTimeLeft)
{
    EXPECT_EQ(MainWindow::progressText(0, 150, -1), QStringLiteral("0 of 150"));
    EXPECT_EQ(MainWindow::progressText(12, 150, 64),
              QStringLiteral("12 of 150 \u00b7 about 1 min left"));
    EXPECT_EQ(MainWindow::progressText(149, 150, 4.4),
              QStringLiteral("149 of 150 \u00b7 about 4 s left"));
}

// A new output folder is made, with its parents, when the batch needs it;
// one that cannot be made fails the photos and the status line says why.
TEST_F(WorkerFixture, TheOutputFolderIsMadeWhenABatchNeedsIt)
{
    KALVIO_REQUIRE_PHOTOS();
    const QString photo = q(kalvio::test::photo("orientation_1.jpg"));
    const QString nested = q(mTmp.file("new/and/deeper"));
    mApp.app().preferences().setOutputPath(nested);
    run({photo});
    EXPECT_TRUE(QFileInfo(rows().at(0).output()).isFile());
    EXPECT_EQ(QFileInfo(rows().at(0).output()).absolutePath(), nested);

    const QString blocker = q(mTmp.file("plain"));
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    mApp.app().preferences().setOutputPath(blocker + QStringLiteral("/out"));
    run({q(kalvio::test::photo("orientation_3.jpg"))});
    const PhotoRow failed = rows().at(1);
    EXPECT_TRUE(failed.failed());
    EXPECT_EQ(RowTexts::savingsText(failed), QStringLiteral("Error!"));
    EXPECT_TRUE(mStatusHistory.contains(
        QStringLiteral("The output folder %1 cannot be made: Not a directory")
            .arg(blocker + QStringLiteral("/out"))))
        << mStatusHistory.join(QLatin1Char('\n')).toStdString();
}

TEST_F(WorkerFixture, KeepsTheSourceWhenTheJpegIsNotSmaller)
{
    const QString png = flatPng();
    ASSERT_FALSE(png.isEmpty());
    SystemLogCapture log;
    run({png});
    const PhotoRow row = rows().at(0);
    const QString output = displayPath(row.output());
    // A PNG kept as it is stays a PNG by name too.
    EXPECT_EQ(output, outDir() + QStringLiteral("/flat_optimized.png"));
    EXPECT_EQ(readAll(output), readAll(png));
    EXPECT_EQ(RowTexts::savingsText(row), QStringLiteral("0%"));
    EXPECT_EQ(RowTexts::outputSizeText(row), RowTexts::sizeText(row));
    EXPECT_EQ(RowTexts::icon(row), RowTexts::Icon::Check);
    EXPECT_EQ(mApp.app().totals().batchTotalsSaved(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("copied file:") + png));
    EXPECT_EQ(QDir(outDir()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// The source was cut short while its turn ran: the row fails as unreadable, with the
// reason, and nothing is left in the output folder.
TEST_F(WorkerFixture, ASourceThatChangesDuringItsTurnFailsTheRow)
{
    const QString png = flatPng();
    ASSERT_FALSE(png.isEmpty());
    SystemLogCapture log;
    BatchProbe probe;
    probe.turnBegins = [](PhotoBatch&, const std::filesystem::path& source) {
        std::filesystem::resize_file(source, 10);
    };
    mApp.app().batches().setProbe(probe);
    run({png});

    const PhotoRow row = rows().at(0);
    EXPECT_EQ(RowTexts::icon(row), RowTexts::Icon::Error);
    EXPECT_EQ(RowTexts::savingsText(row), QStringLiteral("Error! 2"));
    EXPECT_EQ(RowTexts::outputSizeText(row), QStringLiteral("-"));
    EXPECT_TRUE(RowTexts::reasonLine(row).contains(QStringLiteral("changed while")))
        << RowTexts::reasonLine(row).toStdString();
    EXPECT_EQ(mApp.app().totals().batchTotalsSaved(), 0);
    EXPECT_TRUE(QDir(outDir()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Rows show the saving the tool prints: one formula, computed once.
TEST_F(WorkerFixture, TheRowShowsTheOutcomesSaving)
{
    KALVIO_REQUIRE_PHOTOS();
    const QString photo = q(kalvio::test::photo("canon_eos_5d_mark_iii_22mp.jpg"));
    run({photo});
    const PhotoRow row = rows().at(0);
    const qint64 after = QFileInfo(row.output()).size();
    EXPECT_EQ(RowTexts::savingsText(row),
              QStringLiteral("%1%").arg(savingPercent(QFileInfo(photo).size(), after)));
}

// What is no regular file of a photo's size fails its own row at once,
// with the reason, and the batch goes on: nothing waits on a pipe.
TEST_F(WorkerFixture, PipesAndHugeFilesFailTheirRowsWithoutWaiting)
{
    const QString pipe = q(mTmp.file("pipe.jpg"));
    ASSERT_EQ(::mkfifo(pipe.toUtf8().constData(), 0600), 0);
    const QString huge = q(mTmp.file("huge.jpg"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\xFF\xD8\xFF\xE0");
        ASSERT_TRUE(file.resize(qint64(3) << 30)); // sparse: no disk taken
    }
    run({pipe, huge});
    ASSERT_EQ(rows().size(), 2);
    const char* reasons[] = {"this is a pipe (FIFO), not an image file",
                             "the file is larger than 1 GB, more than Kalvio reads"};
    for (int i = 0; i < 2; ++i) {
        const PhotoRow row = rows().at(i);
        EXPECT_EQ(RowTexts::savingsText(row), QStringLiteral("Error! 2"));
        EXPECT_TRUE(RowTexts::reasonLine(row).contains(QString::fromUtf8(reasons[i])))
            << RowTexts::reasonLine(row).toStdString();
    }
    EXPECT_TRUE(QDir(outDir()).isEmpty());
}

// A photo written from a damaged source is no plain success: its row has the
// warning sign and says why, and its output is there.
TEST_F(WorkerFixture, ADamagedSourceIsWrittenWithAWarning)
{
    const QString damaged = q(mTmp.file("damaged.jpg"));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            kalvio::test::jpegWithJunkBeforeAMarker(kalvio::test::detailedPicture(320, 240)));
    }
    run({damaged});
    const PhotoRow row = rows().at(0);
    EXPECT_FALSE(row.failed());
    EXPECT_EQ(RowTexts::icon(row), RowTexts::Icon::Warning);
    EXPECT_TRUE(RowTexts::warningWords(row).contains(QStringLiteral("extraneous bytes")))
        << RowTexts::warningWords(row).toStdString();
    EXPECT_TRUE(std::filesystem::exists(row.output()));
}

// With "same look" chosen, the row carries the look its JPEG was measured
// at, as the compare view shows it; the filter's rows carry none.
TEST_F(WorkerFixture, SameLookRowsSayHowTheirJpegLooks)
{
    const QString photo = q(mTmp.file("detail.jpg"));
    ASSERT_TRUE(kalvio::test::detailedPicture(320, 240).save(photo, "JPEG", 95));
    mApp.app().preferences().setSameLook(true);
    mApp.app().preferences().setTargetLook(1.5);
    run({photo});
    const PhotoRow row = rows().at(0);
    ASSERT_FALSE(row.failed());
    const QString look = RowTexts::lookWords(row);
    ASSERT_TRUE(look.startsWith(QStringLiteral("difference "))) << look.toStdString();
    bool number = false;
    const double value = look.section(QLatin1Char(' '), 1, 1).toDouble(&number);
    EXPECT_TRUE(number) << look.toStdString();
    EXPECT_GT(value, 0.0);
    EXPECT_LE(value, 1.5);

    mApp.app().preferences().setSameLook(false);
    const QString second = q(mTmp.file("detail2.jpg"));
    ASSERT_TRUE(QFile::copy(photo, second));
    run({second});
    EXPECT_TRUE(RowTexts::lookWords(rows().at(1)).isEmpty());
}

TEST_F(WorkerFixture, UnreadableSourceFailsWithErrorTwo)
{
    const QString text = q(mTmp.file("letter.jpg"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Dear photographer, this is not a JPEG.");
    f.close();
    HistoryLog::createLogFile();
    mApp.app().preferences().setLogEnabled(true);
    SystemLogCapture log;
    run({text});
    const PhotoRow row = rows().at(0);
    const QString failure = QStringLiteral("Unable to read image: ") + text;
    EXPECT_EQ(RowTexts::savingsText(row), QStringLiteral("Error! 2"));
    EXPECT_EQ(RowTexts::outputSizeText(row), QStringLiteral("-"));
    EXPECT_EQ(RowTexts::failureLine(row), failure);
    EXPECT_TRUE(row.output().empty()) << "a failure is no output";
    EXPECT_EQ(RowTexts::icon(row), RowTexts::Icon::Error);
    EXPECT_TRUE(log.contains(failure));
    ASSERT_FALSE(mNotifier.notices().isEmpty());
    EXPECT_EQ(mNotifier.notices()[0].subtitle, QStringLiteral("Processing error"));
    EXPECT_EQ(mNotifier.notices()[0].text, failure);
    const QByteArray history = readAll(HistoryLog::logFileName());
    EXPECT_TRUE(history.contains(HistoryLog::batchStartRecord(1, 0).toUtf8()));
    EXPECT_TRUE(history.contains(failure.toUtf8()));
    EXPECT_TRUE(QDir(outDir()).isEmpty());
}

TEST_F(WorkerFixture, OutputFolderThatIsAFileFailsEveryRow)
{
    KALVIO_REQUIRE_PHOTOS();
    const QString file = q(mTmp.file("not-a-folder"));
    QFile(file).open(QIODevice::WriteOnly);
    mApp.app().preferences().setOutputPath(file);
    const QStringList photos = {q(kalvio::test::photo("orientation_1.jpg")),
                                q(kalvio::test::photo("nikon_d750_small.jpg"))};
    run(photos);
    ASSERT_EQ(rows().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const PhotoRow row = rows()[i];
        EXPECT_EQ(RowTexts::failureLine(row),
                  QStringLiteral("File: %1\n\tError: Bad Export Path!\n").arg(photos[int(i)]));
        EXPECT_EQ(RowTexts::failureWords(row),
                  QStringLiteral("The output folder is missing or is not a folder; choose one in "
                                 "the preferences."));
        EXPECT_EQ(RowTexts::savingsText(row), QStringLiteral("Error!"));
    }
    // One notice of the batch's failures, then the batch's own summary,
    // which counts this batch's photos.
    ASSERT_EQ(mNotifier.notices().size(), 2);
    EXPECT_EQ(mNotifier.notices()[0].subtitle, QStringLiteral("2 photos failed"));
    for (const QString& photo : photos) {
        EXPECT_TRUE(mNotifier.notices()[0].text.contains(QFileInfo(photo).fileName()))
            << photo.toStdString();
    }
    // Words a user can act on, not the engine's fixed text.
    EXPECT_TRUE(mNotifier.notices()[0].text.contains(
        QStringLiteral("The output folder is missing or is not a folder")))
        << mNotifier.notices()[0].text.toStdString();
    EXPECT_FALSE(mNotifier.notices()[0].text.contains(QStringLiteral("Bad Export Path")));
    EXPECT_EQ(mNotifier.notices()[1].subtitle, QStringLiteral("Finished processing 2 files."));
    EXPECT_EQ(status(), QStringLiteral("File: nikon_d750_small.jpg\n\tError: Bad Export Path!"));
    run({q(kalvio::test::photo("orientation_2.jpg"))});
    ASSERT_EQ(mNotifier.notices().size(), 4);
    EXPECT_EQ(mNotifier.notices()[2].subtitle, QStringLiteral("Error optimization failed"))
        << "a single failure says what it is";
    EXPECT_EQ(mNotifier.notices()[3].subtitle, QStringLiteral("Finished processing 1 file."))
        << "this batch's one photo, not the table's three rows";
}

// Names are the file system's bytes from the drop to the output: a photo
// from an old archive whose name is Latin-1, alone and in a dropped folder,
// is optimized like any other, shown readably, and its output keeps the bytes.
TEST_F(WorkerFixture, NamesThatAreNotUtf8AreOptimizedAndKeepTheirBytes)
{
    KALVIO_REQUIRE_PHOTOS();
    const fs::path folder = mTmp.path() / "archiv\xe9";
    fs::create_directories(folder);
    fs::copy_file(kalvio::test::photo("orientation_3.jpg"), mTmp.path() / "caf\xe9.jpg");
    fs::copy_file(kalvio::test::photo("orientation_6.jpg"), folder / "f\xfcr.jpg");
    mApp.app().openFiles({mTmp.path() / "caf\xe9.jpg", folder});
    mApp.app().batches().waitUntilIdle();

    const std::vector<PhotoRow> all = rows();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].name(), QStringLiteral("caf\\xe9.jpg"));
    EXPECT_EQ(all[1].name(), QStringLiteral("f\\xfcr.jpg"));
    const fs::path out = pathFromText(outDir());
    EXPECT_EQ(all[0].output(), out / "caf\xe9_optimized.jpg");
    EXPECT_EQ(all[1].output(), out / "f\xfcr_optimized.jpg");
    for (const PhotoRow& row : all) {
        EXPECT_EQ(RowTexts::icon(row), RowTexts::Icon::Check)
            << RowTexts::reasonLine(row).toStdString();
        EXPECT_GT(fs::file_size(row.output()), 0u);
    }
}

TEST_F(WorkerFixture, TwoBatchesStartedTogetherRunOneAfterTheOther)
{
    KALVIO_REQUIRE_PHOTOS();
    const QString a = q(kalvio::test::photo("orientation_3.jpg"));
    const QString b = q(kalvio::test::photo("orientation_6.jpg"));
    mApp.app().openFiles(kalvio::test::pathsOf({a}));
    mApp.app().openFiles(kalvio::test::pathsOf({b, a}));
    mApp.app().batches().waitUntilIdle();
    const std::vector<PhotoRow> all = rows();
    ASSERT_EQ(all.size(), 3u);
    QStringList outputs;
    for (const PhotoRow& row : all) {
        EXPECT_EQ(RowTexts::icon(row), RowTexts::Icon::Check);
        outputs << QFileInfo(row.output()).fileName();
    }
    // Every row was processed once: the same source twice gets two names.
    outputs.sort();
    EXPECT_EQ(outputs, (QStringList{QStringLiteral("orientation_3_optimized.jpg"),
                                    QStringLiteral("orientation_3_optimized1.jpg"),
                                    QStringLiteral("orientation_6_optimized.jpg")}));
}

// "Show the output when done" shows the batch's outputs, never a failure's
// words in their place.
TEST_F(WorkerFixture, TheEndOfABatchShowsItsOutputsAndNothingElse)
{
    KALVIO_REQUIRE_PHOTOS();
    const QString letter = q(mTmp.file("letter.jpg"));
    {
        QFile file(letter);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Dear photographer, this is not a JPEG.");
    }
    mApp.app().preferences().setShowOutputOnComplete(true);
    run({q(kalvio::test::photo("orientation_1.jpg")), letter});
    ASSERT_EQ(mReveal.reveals().size(), 1);
    EXPECT_EQ(mReveal.reveals()[0],
              QStringList{outDir() + QStringLiteral("/orientation_1_optimized.jpg")});
}

TEST_F(WorkerFixture, ProcessedRowsAreNeverProcessedAgain)
{
    KALVIO_REQUIRE_PHOTOS();
    const QString a = q(kalvio::test::photo("orientation_2.jpg"));
    run({a});
    run({});
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(QDir(outDir()).entryList(QDir::Files).size(), 1);
    // An empty drop still ends with the summary notice.
    EXPECT_EQ(mNotifier.notices().size(), 2);
}

// Every broken, hostile or oddly named input, and a photo deleted between the
// drop and its turn, ends as a row of its own: a result for the pictures, an
// error for the rest (cut-short ones called incomplete); no input changes.
TEST_F(WorkerFixture, HostileInputsEachEndAsARowOfTheirOwn)
{
    const fs::path in = mTmp.path() / "in";
    ASSERT_TRUE(kalvio::test::makeBadInputs(in));
    const auto before = kalvio::test::snapshotFolder(in);
    mApp.app().preferences().setLogEnabled(true);
    HistoryLog::createLogFile();
    // The rows exist once the batch has set up its table; the photo goes then.
    const fs::path victim = mTmp.path() / "deleted before its turn.png";
    fs::copy_file(in / "valid.png", victim);
    BatchProbe probe;
    probe.rowsKnown = [victim] {
        fs::remove(victim);
    };
    mApp.app().batches().setProbe(probe);
    SystemLogCapture log;
    QStringList paths;
    for (const std::string& name : kalvio::test::listFolder(in)) {
        paths << QFile::decodeName(QByteArray::fromStdString((in / name).string()));
    }
    paths << q(victim.string());
    run(paths);

    std::map<QString, PhotoRow> byName;
    for (const PhotoRow& row : rows()) {
        byName[row.name()] = row;
    }
    for (const kalvio::test::BadInput& input : kalvio::test::badInputs()) {
        SCOPED_TRACE(input.name);
        const QString name = QString::fromStdString(input.name);
        ASSERT_TRUE(byName.count(name)) << "no row";
        const PhotoRow& row = byName[name];
        const QString reason = RowTexts::reasonLine(row);
        if (input.outcome == kalvio::test::Outcome::Optimized) {
            EXPECT_EQ(RowTexts::icon(row), RowTexts::Icon::Check) << reason.toStdString();
            EXPECT_TRUE(displayPath(row.output()).startsWith(outDir() + QLatin1Char('/')));
            continue;
        }
        EXPECT_EQ(RowTexts::icon(row), RowTexts::Icon::Error);
        EXPECT_EQ(RowTexts::savingsText(row), QStringLiteral("Error! 2"));
        EXPECT_FALSE(reason.isEmpty());
        // Every reason a decoder gives is one the window can translate.
        EXPECT_TRUE(isKnownReason(row.outcome.reason)) << row.outcome.reason.toStdString();
        if (input.outcome == kalvio::test::Outcome::Incomplete) {
            EXPECT_TRUE(reason.contains(QStringLiteral(": incomplete: "))) << reason.toStdString();
            EXPECT_TRUE(log.contains(reason));
            EXPECT_TRUE(readAll(HistoryLog::logFileName()).contains(reason.toUtf8()));
        } else {
            EXPECT_FALSE(reason.contains(QStringLiteral("incomplete")));
        }
        if (input.outcome == kalvio::test::Outcome::TooLarge) {
            EXPECT_TRUE(reason.contains(QStringLiteral("megapixels Kalvio decodes")));
        }
    }
    ASSERT_TRUE(byName.count(QStringLiteral("deleted before its turn.png")));
    const PhotoRow& deleted = byName[QStringLiteral("deleted before its turn.png")];
    EXPECT_EQ(RowTexts::savingsText(deleted), QStringLiteral("Error! 2"));
    EXPECT_EQ(kalvio::test::snapshotFolder(in), before) << "an input was changed";
}

// The two settings, read when a batch starts, reach its photos: pixels only
// by default (whatever "Remove location" says), else the camera, with or
// without its position.
TEST_F(WorkerFixture, CameraDataSettingsReachTheOutputs)
{
    KALVIO_REQUIRE_PHOTOS();
    const QString photo = q(kalvio::test::photo("nikon_d800e_display_p3.jpg"));
    struct Case {
        bool keep;
        bool removeLocation;
        bool camera;
        bool location;
    };
    const Case cases[] = {
        {false, true, false, false},
        {true, false, true, true},
        {true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "keep " << c.keep << ", remove " << c.removeLocation);
        mApp.app().preferences().setKeepCameraData(c.keep);
        mApp.app().preferences().setRemoveLocation(c.removeLocation);
        run({photo});
        const PhotoRow row = rows().back();
        ASSERT_EQ(RowTexts::icon(row), RowTexts::Icon::Check);
        const std::string output = row.output().string();
        ASSERT_LT(fs::file_size(output), fs::file_size(photo.toStdString())) << "not a kept copy";
        const auto exif = kalvio::test::readExif(output);
        EXPECT_EQ(exif.count("Exif.Image.Model") == 1, c.camera);
        EXPECT_EQ(!kalvio::test::withPrefix(exif, "Exif.GPSInfo.").empty(), c.location);
    }
}
