// SPDX-License-Identifier: GPL-3.0-or-later
// The batch both front ends run: the order photos finish in, the one outcome
// per photo, and the steps after the JPEG is written.
#include "pipeline/BatchRunner.h"
#include "engine/Butteraugli.h"
#include "pipeline/SourceRenderer.h"
#include "support/FolderListing.h"
#include "support/TestPhotos.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace kalvio;

namespace fs = std::filesystem;
using kalvio::test::TempDir;

namespace
{

QString q(const fs::path& p)
{
    return QString::fromStdString(p.string());
}

// A tiny flat PNG: a JPEG of it, headers and tables included, is larger, so
// the source is what gets kept.
fs::path writeFlatPng(const fs::path& path)
{
    QImage flat(16, 16, QImage::Format_RGB32);
    flat.fill(Qt::darkCyan);
    flat.save(q(path), "PNG");
    return path;
}

fs::path writeText(const fs::path& path)
{
    QFile file(q(path));
    file.open(QIODevice::WriteOnly);
    file.write("not a photo at all");
    return path;
}

OptimizeSettings into(const fs::path& folder)
{
    OptimizeSettings settings;
    settings.outputFolder = folder;
    return settings;
}

} // namespace

TEST(SavingPercent, OneFormulaForEveryFrontEnd)
{
    struct Case {
        qint64 before;
        qint64 after;
        int expected;
    };
    // 2,270,597 -> 1,262,087 is the 22 MP shared photo: 100 - trunc(55.58) = 45;
    // the tool's old formula, trunc(44.41), said 44.
    for (const Case& c : {Case{2270597, 1262087, 45}, Case{1000, 560, 44}, Case{1000, 999, 1},
                          Case{100, 100, 0}, Case{100, 150, 0}, Case{0, 0, 0}, Case{10, 0, 100}}) {
        EXPECT_EQ(savingPercent(c.before, c.after), c.expected) << c.before << " -> " << c.after;
    }
}

TEST(BatchRunner, EveryKindOfOutcomeInTheOrderGiven)
{
    KALVIO_REQUIRE_PHOTOS();
    TempDir tmp;
    fs::create_directories(tmp.path() / "in");
    fs::create_directories(tmp.path() / "out");
    const fs::path camera = kalvio::test::photo("nikon_d750_small.jpg");
    const fs::path tiny = writeFlatPng(tmp.path() / "in" / "flat.png");
    const fs::path text = writeText(tmp.path() / "in" / "text.jpg");
    const fs::path orientation = kalvio::test::photo("orientation_6.jpg");
    const std::vector<fs::path> photos = {camera, tiny, text, orientation};

    BatchRunner runner(into(tmp.path() / "out"));
    runner.setMakePreviews(true);
    std::vector<fs::path> started;
    std::vector<PhotoOutcome> outcomes;
    BatchRunner::Hooks hooks;
    hooks.started = [&](int index, const RenderedPhoto& photo) {
        EXPECT_EQ(size_t(index), started.size());
        started.push_back(photo.source);
        // A preview only for what rendered, never larger than the view needs.
        EXPECT_EQ(photo.preview.isNull(), photo.render.bitmap.isNull());
        EXPECT_LE(std::max(photo.preview.width(), photo.preview.height()),
                  SourceRenderer::kPreviewEdge);
    };
    hooks.finished = [&](int index, const PhotoOutcome& outcome, int done, int total) {
        EXPECT_EQ(index, static_cast<int>(outcomes.size()));
        EXPECT_EQ(done, index + 1);
        EXPECT_EQ(total, 4);
        outcomes.push_back(outcome);
    };
    const BatchSummary summary = runner.run(photos, hooks);

    EXPECT_EQ(started, photos);
    ASSERT_EQ(outcomes.size(), 4u);
    for (size_t i = 0; i < outcomes.size(); ++i) {
        EXPECT_EQ(outcomes[i].source, photos[i]);
    }
    const PhotoOutcome& optimized = outcomes[0];
    EXPECT_EQ(optimized.status, PhotoOutcome::Status::Optimized);
    EXPECT_EQ(optimized.before, QFile(camera).size());
    EXPECT_EQ(optimized.after, qint64(fs::file_size(optimized.output)));
    EXPECT_EQ(optimized.savingPercent, savingPercent(optimized.before, optimized.after));
    EXPECT_GT(optimized.saving(), 0);

    const PhotoOutcome& kept = outcomes[1];
    EXPECT_EQ(kept.status, PhotoOutcome::Status::Kept);
    EXPECT_EQ(kept.savingPercent, 0);
    EXPECT_EQ(kept.saving(), 0);
    EXPECT_EQ(kalvio::test::readFile(kept.output), kalvio::test::readFile(tiny))
        << "a kept output is the source, byte for byte";

    const PhotoOutcome& unreadable = outcomes[2];
    EXPECT_TRUE(unreadable.failed());
    EXPECT_EQ(unreadable.failure, PhotoOutcome::Failure::Unreadable);
    EXPECT_FALSE(unreadable.reason.isEmpty());
    EXPECT_TRUE(unreadable.output.empty());
    EXPECT_EQ(unreadable.before, qint64(fs::file_size(text))) << "a refused file keeps its size";

    EXPECT_EQ(outcomes[3].status, PhotoOutcome::Status::Optimized);

    EXPECT_EQ(summary.files, 4);
    EXPECT_EQ(summary.failures, 1);
    EXPECT_EQ(summary.after, optimized.after + kept.after + unreadable.before + outcomes[3].after);
    EXPECT_EQ(kalvio::test::listFolder(tmp.path() / "out").size(), 3u);
}

TEST(BatchRunner, NoFolderSettingFailsEveryPhotoWithTheEnginesText)
{
    KALVIO_REQUIRE_PHOTOS();
    const PhotoOutcome outcome =
        BatchRunner::optimizePhoto(kalvio::test::photo("orientation_1.jpg"), OptimizeSettings{});
    EXPECT_EQ(outcome.failure, PhotoOutcome::Failure::NotWritten);
    EXPECT_EQ(outcome.engineText, QStringLiteral("Error: Bad Export Path!"));
}

// The JPEG is not smaller and the source is gone when it is to take the
// JPEG's place: the photo fails, and the larger JPEG does not stay behind.
// A source that changes during its turn (here: cut short once it is decoded)
// fails with the reason, and leaves nothing behind: not a JPEG of what may be
// neither the old file nor the new one, and not an empty "kept" copy.
TEST(BatchRunner, ASourceThatChangesDuringItsTurnFailsWithoutOutput)
{
    TempDir tmp;
    fs::create_directories(tmp.path() / "out");
    const fs::path tiny = writeFlatPng(tmp.path() / "flat.png");

    BatchRunner runner(into(tmp.path() / "out"));
    std::vector<PhotoOutcome> outcomes;
    BatchRunner::Hooks hooks;
    hooks.started = [](int, const RenderedPhoto& photo) {
        fs::resize_file(photo.source, 10);
    };
    hooks.finished = [&](int, const PhotoOutcome& outcome, int, int) {
        outcomes.push_back(outcome);
    };
    const BatchSummary summary = runner.run({tiny}, hooks);

    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].failed());
    EXPECT_EQ(outcomes[0].failure, PhotoOutcome::Failure::Unreadable);
    EXPECT_TRUE(outcomes[0].reason.contains(QStringLiteral("changed while Kalvio was reading it")))
        << outcomes[0].reason.toStdString();
    EXPECT_TRUE(outcomes[0].output.empty());
    EXPECT_EQ(summary.failures, 1);
    EXPECT_TRUE(kalvio::test::listFolder(tmp.path() / "out").empty())
        << "an output larger than its source was left";
}

// A source rewritten in place during its turn with the same size, its time
// put back, cannot be told from the one decoded: the copy kept is of the bytes
// that were decoded, never of bytes no one looked at.
TEST(BatchRunner, AKeptCopyHoldsTheBytesThatWereDecoded)
{
    TempDir tmp;
    fs::create_directories(tmp.path() / "out");
    const fs::path tiny = writeFlatPng(tmp.path() / "flat.png");
    const std::string decoded = kalvio::test::readFile(tiny);
    const timespec past[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, tiny.c_str(), past, 0), 0);

    BatchRunner runner(into(tmp.path() / "out"));
    std::vector<PhotoOutcome> outcomes;
    BatchRunner::Hooks hooks;
    hooks.started = [&past](int, const RenderedPhoto& photo) {
        const int fd = ::open(photo.source.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const std::string other(fs::file_size(photo.source), 'x');
        EXPECT_EQ(::pwrite(fd, other.data(), other.size(), 0), ssize_t(other.size()));
        ::futimens(fd, past);
        ::close(fd);
    };
    hooks.finished = [&](int, const PhotoOutcome& outcome, int, int) {
        outcomes.push_back(outcome);
    };
    runner.run({tiny}, hooks);

    ASSERT_EQ(outcomes.size(), 1u);
    ASSERT_EQ(outcomes[0].status, PhotoOutcome::Status::Kept) << outcomes[0].reason.toStdString();
    EXPECT_EQ(kalvio::test::readFile(outcomes[0].output), decoded);
}

// An output is never readable by more people than its source, never carries
// set-id or sticky bits, and takes the source's dates when asked; all of it
// is set before the output has its name.
TEST(BatchRunner, OutputsTakeNoMorePermissionThanTheirSource)
{
    KALVIO_REQUIRE_PHOTOS();
    struct Case {
        const char* label;
        bool kept; // a flat PNG whose copy is kept, else a camera JPEG written anew
        mode_t source;
        mode_t expected;
    };
    const Case cases[] = {
        {"private JPEG", false, 0600, 0600}, {"shared JPEG", false, 0644, 0644},
        {"group JPEG", false, 0640, 0640},   {"set-user-id JPEG", false, 04755, 0644},
        {"private copy", true, 0600, 0600},  {"set-user-id copy", true, 04755, 0755},
        {"sticky copy", true, 01777, 0755},
    };
    const mode_t oldMask = ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir tmp;
        fs::create_directories(tmp.path() / "out");
        const fs::path source = tmp.path() / (c.kept ? "flat.png" : "photo.jpg");
        if (c.kept) {
            writeFlatPng(source);
        } else {
            fs::copy_file(kalvio::test::photo("nikon_d750_small.jpg"), source);
        }
        ::chmod(source.c_str(), c.source);
        // A date well in the past, so that a copied date cannot be "now".
        const struct timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
        ::utimensat(AT_FDCWD, source.c_str(), past, 0);
        for (bool keepDates : {false, true}) {
            OptimizeSettings settings = into(tmp.path() / "out");
            settings.keepDates = keepDates;
            const PhotoOutcome outcome = BatchRunner::optimizePhoto(source, settings);
            ASSERT_FALSE(outcome.failed()) << outcome.reason.toStdString();
            EXPECT_EQ(outcome.status,
                      c.kept ? PhotoOutcome::Status::Kept : PhotoOutcome::Status::Optimized);
            struct stat out {
            };
            ASSERT_EQ(::stat(outcome.output.c_str(), &out), 0);
            EXPECT_EQ(out.st_mode & 07777, c.expected) << std::oct << (out.st_mode & 07777);
            // A kept copy always takes the source's dates; a JPEG when asked.
            const bool pastDate = out.st_mtim.tv_sec == 1000000000;
            EXPECT_EQ(pastDate, keepDates || c.kept) << "keepDates " << keepDates;
        }
    }
    ::umask(oldMask);
}

// A photo with a transparent background comes out on white, as people expect
// of it, not on the black its colour channels alone would give.
// What the block filter writes is what Kalvio has always written, to the
// byte: the digests are of the outputs before "same look" came.
// Whether the JPEG or a copy of the source becomes the output is decided
// before either has the output's name: a JPEG that is not smaller never
// appears under it, not even for a moment (a kill then would leave it there).
TEST(BatchRunner, OnlyTheFileThatStaysEverHasTheOutputsName)
{
    TempDir tmp;
    fs::create_directories(tmp.path() / "out");
    const fs::path source = writeFlatPng(tmp.path() / "flat.png");
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (tmp.path() / "out").c_str(), IN_CREATE | IN_MOVED_TO), 0);

    const PhotoOutcome outcome = BatchRunner::optimizePhoto(source, into(tmp.path() / "out"));
    ASSERT_EQ(outcome.status, PhotoOutcome::Status::Kept) << outcome.reason.toStdString();

    std::vector<std::string> named;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0 && event->name[0] != '.') {
                named.emplace_back(event->name);
            }
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    EXPECT_EQ(named, std::vector<std::string>{"flat_optimized.png"})
        << "a JPEG larger than its source had a name for a moment";
    QFile kept(q(outcome.output));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    QFile original(source);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), original.readAll());
}

TEST(BatchRunner, DefaultOutputsStayByteForByte)
{
    KALVIO_REQUIRE_PHOTOS();
    const std::pair<const char*, const char*> photos[] = {
        {"nikon_d750_small.jpg",
         "d2f002f2b75661835bfa961c2ce2109bfed72a444f9532974d9e43df068037de"},
        {"png_rgba_cutout_car.png",
         "cccb5985a80ea52c0bc212d49a3d26525e3ec9f381b8889570018a0af89cac69"},
        {"orientation_6.jpg", "bb9f9fd27e090152c02ae2f40d9cf6e05f9fd699cfee11ceb10a52462abcfda6"},
    };
    for (const auto& [name, digest] : photos) {
        SCOPED_TRACE(name);
        TempDir tmp;
        const PhotoOutcome outcome =
            BatchRunner::optimizePhoto(kalvio::test::photo(name), into(tmp.path()));
        ASSERT_EQ(outcome.status, PhotoOutcome::Status::Optimized);
        EXPECT_FALSE(outcome.look.has_value());
        QFile file(q(outcome.output));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex(),
                  QByteArray(digest));
    }
}

// "Same look": the JPEG's look, measured again here on what a viewer decodes,
// is the one reported, at or below the target; camera data is kept as with
// the filter; a source the JPEG cannot beat is kept, and then has no look.
TEST(BatchRunner, SameLookWritesAJpegAtTheTarget)
{
    KALVIO_REQUIRE_PHOTOS();
    TempDir tmp;
    OptimizeSettings settings = into(tmp.path());
    settings.targetLook = 1.2;
    settings.cameraData.keep = true;
    const fs::path source = kalvio::test::photo("orientation_6.jpg");
    const PhotoOutcome outcome = BatchRunner::optimizePhoto(source, settings);
    ASSERT_EQ(outcome.status, PhotoOutcome::Status::Optimized) << outcome.reason.toStdString();
    ASSERT_TRUE(outcome.look.has_value());
    EXPECT_LE(*outcome.look, 1.2);
    EXPECT_FALSE(outcome.lookEstimated);
    const QImage reference = SourceRenderer::render(source, false).bitmap;
    const QImage written = SourceRenderer::decodeUpright(outcome.output);
    ASSERT_EQ(written.size(), reference.size()) << "turned upright like the filter's output";
    const auto asImage = [](const QImage& image) {
        const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
        engine::Image copy(bgr.width(), bgr.height(), 3);
        engine::Image::view(const_cast<uchar*>(bgr.constBits()), bgr.width(), bgr.height(), 3,
                            bgr.bytesPerLine())
            .copyTo(copy);
        return copy;
    };
    const std::optional<engine::ButteraugliScore> score =
        engine::ButteraugliScorer().score(asImage(reference), asImage(written));
    ASSERT_TRUE(score.has_value());
    EXPECT_NEAR(score->norm3, *outcome.look, 0.02);
    QFile file(q(outcome.output));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(64 * 1024).contains(QByteArray("Exif\0\0", 6)));

    const PhotoOutcome flat =
        BatchRunner::optimizePhoto(writeFlatPng(tmp.path() / "flat.png"), settings);
    EXPECT_EQ(flat.status, PhotoOutcome::Status::Kept);
    EXPECT_FALSE(flat.look.has_value());
}

TEST(BatchRunner, TransparentPartsComeOutWhite)
{
    KALVIO_REQUIRE_PHOTOS();
    for (const std::optional<double> look : {std::optional<double>(), std::optional(1.0)}) {
        SCOPED_TRACE(look ? "same look" : "filter");
        TempDir tmp;
        const std::string source = kalvio::test::photo("png_rgba_cutout_car.png");
        OptimizeSettings settings = into(tmp.path());
        settings.targetLook = look;
        const PhotoOutcome outcome = BatchRunner::optimizePhoto(source, settings);
        ASSERT_FALSE(outcome.failed()) << outcome.reason.toStdString();
        const QImage original(q(source));
        const QImage written(q(outcome.output));
        ASSERT_EQ(written.size(), original.size());
        int transparent = 0;
        for (int y = 0; y < original.height(); y += 7) {
            for (int x = 0; x < original.width(); x += 7) {
                if (qAlpha(original.pixel(x, y)) != 0) {
                    continue;
                }
                ++transparent;
                const QRgb pixel = written.pixel(x, y);
                EXPECT_GE(std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)}), 235)
                    << "at " << x << "," << y;
                if (HasFailure()) {
                    return;
                }
            }
        }
        EXPECT_GT(transparent, 100) << "the photo should have a transparent background";
    }
}

// Stop does not wait for a decode under way (a huge or hostile file may take
// minutes): here the first photo's decode does not end until the test lets
// it, and Stop still ends the batch, every photo reported as stopped and
// nothing written.
TEST(BatchRunner, StopDoesNotWaitForADecodeUnderWay)
{
    TempDir tmp;
    fs::create_directories(tmp.path() / "out");
    const std::vector<fs::path> photos = {writeFlatPng(tmp.path() / "a.png"),
                                          writeFlatPng(tmp.path() / "b.png"),
                                          writeFlatPng(tmp.path() / "c.png")};
    std::mutex mutex;
    std::condition_variable changed;
    bool decoding = false;
    bool release = false;
    std::atomic<bool> stop{false};
    BatchRunner runner(into(tmp.path() / "out"));
    runner.setStopFlag(&stop);
    std::vector<PhotoOutcome::Status> statuses;
    BatchRunner::Hooks hooks;
    hooks.decoding = [&](int index) {
        if (index != 0) {
            return;
        }
        std::unique_lock lock(mutex);
        decoding = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    };
    hooks.finished = [&statuses](int, const PhotoOutcome& outcome, int, int) {
        statuses.push_back(outcome.status);
    };
    std::future<BatchSummary> batch =
        std::async(std::launch::async, [&] { return runner.run(photos, hooks); });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return decoding; });
    }
    stop = true;
    // A generous limit: a batch that waits for the decode hangs, which fails.
    const bool ended = batch.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    {
        std::lock_guard lock(mutex);
        release = true;
        changed.notify_all();
    }
    ASSERT_TRUE(ended) << "Stop waited for the decode under way";
    // The decode let go uses this test's hook: it ends before the test does.
    BatchRunner::waitForRendersLetGo();
    const BatchSummary summary = batch.get();
    EXPECT_EQ(summary.stopped, 3);
    EXPECT_EQ(statuses, std::vector<PhotoOutcome::Status>(3, PhotoOutcome::Status::Stopped));
    EXPECT_TRUE(kalvio::test::listFolder(tmp.path() / "out").empty());
}

// Stop ends a batch after the photo in progress: that one is finished, the
// rest are reported as stopped and get no output.
TEST(BatchRunner, StopEndsTheBatchAfterThePhotoInProgress)
{
    KALVIO_REQUIRE_PHOTOS();
    TempDir tmp;
    fs::create_directories(tmp.path() / "in");
    fs::create_directories(tmp.path() / "out");
    std::vector<fs::path> photos;
    for (int i = 0; i < 5; ++i) {
        // Appended rather than "p" + ...: GCC 12 warns wrongly (-Wrestrict) at -O2.
        const fs::path copy =
            tmp.path() / "in" / std::string("p").append(std::to_string(i)).append(".jpg");
        fs::copy_file(kalvio::test::photo("orientation_1.jpg"), copy);
        photos.push_back(copy);
    }
    std::atomic<bool> stop{false};
    BatchRunner runner(into(tmp.path() / "out"));
    runner.setStopFlag(&stop);
    std::vector<PhotoOutcome::Status> statuses(5, PhotoOutcome::Status::Failed);
    BatchRunner::Hooks hooks;
    hooks.started = [&stop](int index, const RenderedPhoto&) {
        if (index == 1) {
            stop = true;
        }
    };
    hooks.finished = [&statuses](int index, const PhotoOutcome& outcome, int, int) {
        statuses[size_t(index)] = outcome.status;
    };
    const BatchSummary summary = runner.run(photos, hooks);
    using Status = PhotoOutcome::Status;
    EXPECT_EQ(statuses, (std::vector<Status>{Status::Optimized, Status::Optimized, Status::Stopped,
                                             Status::Stopped, Status::Stopped}));
    EXPECT_EQ(summary.files, 2);
    EXPECT_EQ(summary.stopped, 3);
    EXPECT_EQ(kalvio::test::listFolder(tmp.path() / "out").size(), 2u);
}

// A photo's time is its own work: a photo rendered ahead that waits in the
// queue while the one before it takes long does not count that wait.
TEST(BatchRunner, APhotosTimeLeavesOutItsWaitInTheQueue)
{
    TempDir tmp;
    fs::create_directories(tmp.path() / "out");
    const std::vector<fs::path> photos = {writeFlatPng(tmp.path() / "a.png"),
                                          writeFlatPng(tmp.path() / "b.png")};
    BatchRunner runner(into(tmp.path() / "out"));
    BatchRunner::Hooks hooks;
    std::vector<double> seconds(photos.size(), -1);
    hooks.started = [](int index, const RenderedPhoto&) {
        if (index == 0) {
            // The second photo is rendered by now and waits for its turn.
            std::this_thread::sleep_for(std::chrono::seconds(2));
        }
    };
    hooks.finished = [&seconds](int index, const PhotoOutcome& outcome, int, int) {
        seconds[size_t(index)] = outcome.seconds;
    };
    runner.run(photos, hooks);
    EXPECT_GE(seconds[0], 2.0) << "the first photo's turn took that long";
    EXPECT_GE(seconds[1], 0.0);
    EXPECT_LT(seconds[1], 1.5) << "the second photo's wait was counted as its time";
}
