// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/BatchRunner.h"
#include "pipeline/PhotoTurn.h"

#include "engine/JpegWriter.h"
#include "imageio/DecodedImage.h"
#include "imageio/ImageSource.h"
#include "imageio/SourceFile.h"
#include "platform/FixedTexts.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <future>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace kalvio
{
namespace
{

// Something other than a folder has the name (a dry run's folder is never
// made, so a missing one is fine).
bool isNonFolder(const std::filesystem::path& path)
{
    struct stat st {
    };
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The frames of a source that is no JPEG, from its header (1 when it cannot
// be read: the run then says why).
int framesOf(const std::filesystem::path& photo, const SourceFile& file)
{
    if (PhotoPipeline::isJpegSource(file)) {
        return 1;
    }
    const std::unique_ptr<ImageSource> source = ImageSource::open(photo, nullptr);
    return source ? source->properties().value(QStringLiteral("FrameCount"), 1).toInt() : 1;
}

void addUp(BatchSummary& summary, const PhotoOutcome& outcome)
{
    ++summary.files;
    summary.failures += outcome.failed() ? 1 : 0;
    summary.before += outcome.before;
    summary.after += outcome.failed() ? outcome.before : outcome.after;
}

} // namespace

PhotoOutcome BatchRunner::optimizePhoto(const std::filesystem::path& source,
                                        const OptimizeSettings& settings)
{
    InFlight item = renderPhoto(source, false, false);
    item.clock.restart();
    preparePhoto(item, settings);
    return writePhoto(std::move(item), settings);
}

namespace
{

// Renders no longer wanted end on a thread of their own, so nothing waits for
// a long decode; what they made is dropped with them.
// The renders let go and not yet ended, process-wide.
struct LetGo {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};

LetGo& letGoRenders()
{
    static LetGo* const renders = new LetGo; // never destroyed: threads may outlive main()
    return *renders;
}

void letGo(std::deque<std::future<InFlight>> rendering)
{
    if (rendering.empty()) {
        return;
    }
    // A program that ends by returning from main() waits for them first:
    // they use libraries whose static objects are destroyed then.
    static const bool waitsAtExit = std::atexit([] { BatchRunner::waitForRendersLetGo(); }) == 0;
    (void)waitsAtExit;
    LetGo& renders = letGoRenders();
    {
        std::lock_guard lock(renders.mutex);
        ++renders.running;
    }
    std::thread([rendering = std::move(rendering), &renders]() mutable {
        rendering.clear();
        std::lock_guard lock(renders.mutex);
        --renders.running;
        renders.ended.notify_all();
    }).detach();
}

// Waits for `render`, or until `stop` is set; whether it is ready.
bool waitForRender(const std::future<InFlight>& render, const std::atomic<bool>* stop)
{
    if (stop == nullptr) {
        render.wait();
        return true;
    }
    while (render.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (stop->load()) {
            return false;
        }
    }
    return true;
}

} // namespace

bool BatchRunner::rendersLetGo()
{
    LetGo& renders = letGoRenders();
    std::lock_guard lock(renders.mutex);
    return renders.running > 0;
}

void BatchRunner::waitForRendersLetGo()
{
    LetGo& renders = letGoRenders();
    std::unique_lock lock(renders.mutex);
    renders.ended.wait(lock, [&renders] { return renders.running == 0; });
}

BatchSummary BatchRunner::run(const std::vector<std::filesystem::path>& photos, const Hooks& hooks)
{
    QElapsedTimer clock;
    clock.start();
    BatchSummary summary;
    const int total = static_cast<int>(photos.size());
    // One photo renders ahead while one is filtered and the one before it
    // encoded: on two cores that keeps both busy (two ahead were no faster
    // over 40 photos of 12-22 MP, and held a bitmap more), and no more than
    // three bitmaps are alive at once.
    constexpr size_t kRenderAhead = 1;
    std::deque<std::future<InFlight>> rendering;
    int next = 0;
    auto renderMore = [&] {
        while (next < total && rendering.size() < kRenderAhead) {
            const int index = next++;
            rendering.push_back(std::async(std::launch::async,
                                           [photo = photos[size_t(index)], index, debug = mDebug,
                                            previews = mMakePreviews, decoding = hooks.decoding] {
                                               if (decoding) {
                                                   decoding(index);
                                               }
                                               return renderPhoto(photo, debug, previews);
                                           }));
        }
    };
    std::future<PhotoOutcome> writing;
    int writingIndex = -1;
    auto collectWrite = [&] {
        if (writing.valid()) {
            const PhotoOutcome outcome = writing.get();
            addUp(summary, outcome);
            if (hooks.finished) {
                hooks.finished(writingIndex, outcome, summary.files, total);
            }
        }
    };
    renderMore();
    for (int i = 0; i < total; ++i) {
        if ((mStop != nullptr && mStop->load()) || !waitForRender(rendering.front(), mStop)) {
            // The photo being written ends; renders already under way are
            // let go; the rest is not started.
            collectWrite();
            letGo(std::move(rendering));
            rendering.clear();
            for (int rest = i; rest < total; ++rest) {
                PhotoOutcome stopped;
                stopped.source = photos[rest];
                stopped.status = PhotoOutcome::Status::Stopped;
                ++summary.stopped;
                if (hooks.finished) {
                    hooks.finished(rest, stopped, summary.files, total);
                }
            }
            break;
        }
        InFlight item = rendering.front().get();
        item.clock.restart(); // its turn: the time it waited is not its own
        rendering.pop_front();
        renderMore();
        if (hooks.started) {
            hooks.started(i, RenderedPhoto{item.source, item.rendered, item.preview});
        }
        item.preview = QImage();
        preparePhoto(item, mSettings);
        // One encoder at a time, so two outputs never race for one free name.
        collectWrite();
        writing = std::async(std::launch::async, writePhoto, std::move(item), mSettings);
        writingIndex = i;
    }
    collectWrite();
    summary.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    return summary;
}

BatchSummary BatchRunner::plan(const std::vector<std::filesystem::path>& photos, const Hooks& hooks)
{
    BatchSummary summary;
    summary.planned = true;
    const int total = static_cast<int>(photos.size());
    const std::optional<std::filesystem::path>& folder = mSettings.outputFolder;
    engine::OutputPlace place;
    place.folder = folder ? folder->native() : std::string();
    // The names planned so far are as good as taken: the run would number
    // a.jpg, a.JPG and a.png apart.
    std::set<std::string> planned;
    const auto isPlanned = [&planned](const std::string& name) {
        return planned.count(name) != 0;
    };
    for (int i = 0; i < total; ++i) {
        const std::filesystem::path& photo = photos[i];
        PhotoOutcome outcome;
        outcome.source = photo;
        outcome.status = PhotoOutcome::Status::Planned;
        QString refusal;
        const std::shared_ptr<const SourceFile> file = SourceFile::open(photo, &refusal);
        if (!file) {
            outcome.status = PhotoOutcome::Status::Failed;
            outcome.failure = PhotoOutcome::Failure::Unreadable;
            outcome.reason = refusal;
        } else if (outcome.before = file->size();
                   !folder || (!folder->empty() && isNonFolder(*folder))) {
            outcome.status = PhotoOutcome::Status::Failed;
            outcome.failure = PhotoOutcome::Failure::NotWritten;
            outcome.engineText = FixedTexts::kBadExportPath;
        } else if (const int frames = framesOf(photo, *file);
                   (frames > 1 && !mSettings.animationsAsStills) ||
                   (mSettings.lossless && !PhotoPipeline::isJpegSource(*file))) {
            // An animation is kept as it is, and so is anything but a JPEG
            // when no pixel may change: its copy's name is certain.
            outcome.keptForLossless = frames <= 1;
            place.source = photo.native();
            const std::string copy =
                engine::optimizedPath(place, PhotoPipeline::keptExtension(*file), isPlanned);
            planned.insert(copy);
            outcome.output = copy;
            outcome.frames = frames;
        } else {
            place.source = photo.native();
            const std::string path = engine::optimizedPath(place, ".jpg", isPlanned);
            planned.insert(path);
            outcome.output = path;
            // Whether the JPEG of a source that is no JPEG will be smaller is
            // known only once it is encoded: the name its kept copy would
            // take is planned as well, and said.
            const std::string kept = PhotoPipeline::keptExtension(*file);
            if (kept != ".jpg") {
                const std::string copy = engine::optimizedPath(place, kept, isPlanned);
                planned.insert(copy);
                outcome.outputIfKept = copy;
            }
        }
        addUp(summary, outcome);
        if (hooks.finished) {
            hooks.finished(i, outcome, summary.files, total);
        }
    }
    return summary;
}

} // namespace kalvio
