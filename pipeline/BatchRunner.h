// SPDX-License-Identifier: GPL-3.0-or-later
// The batch both front ends run: every photo rendered upright, filtered,
// written, and kept as the source when the JPEG is not smaller, one outcome
// per photo. Rendering runs ahead of the filter on threads of its own, and
// the encoding of one photo overlaps the filtering of the next; the filter
// itself runs one photo at a time. Photos finish in the order given.
//
// Threads: run() and plan() are called on one thread and call the hooks on
// that thread. optimizePhoto() runs on the caller's thread. Only one filter
// run may be in progress in a process, so neither may overlap another run.
#pragma once

#include "pipeline/PhotoCollector.h"
#include "pipeline/PhotoOutcome.h"
#include "pipeline/PhotoPipeline.h"
#include "pipeline/SourceRenderer.h"
#include "platform/FilePath.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>

namespace kalvio
{

// How a batch writes its outputs; read once, so every photo of a batch is
// written alike even when the settings change meanwhile.
struct OptimizeSettings {
    // Null: no folder setting at all (every photo fails with the engine's
    // "Error: Bad Export Path!"); empty: next to each source.
    std::optional<std::filesystem::path> outputFolder;
    // Outputs take the source's access and modification times and permission bits.
    bool keepDates = false;
    PhotoPipeline::CameraData cameraData;
    // "Same look, smallest file" at this butteraugli 3-norm; none: the
    // default, the block filter at quality 75.
    std::optional<double> targetLook;
    // An animation (GIF, WebP, APNG) becomes a JPEG of its first frame; by
    // default it is kept as it is, since a JPEG holds one picture.
    bool animationsAsStills = false;
    // Pictures larger than this are made smaller (0: no limit): the longer
    // side in pixels, and millions of pixels. Never enlarged.
    int maxEdge = 0;
    double maxMegapixels = 0;
    // No pixel changed: a JPEG source's own data rewritten smaller, any other
    // kept as it is. Takes no size limit, look or byte limit.
    bool lossless = false;
    // Outputs of at most this many bytes (0: no limit), at the closest look
    // that fits; a photo that cannot fit fails.
    qint64 maxBytes = 0;

    PhotoOutcome::Method method() const
    {
        return lossless     ? PhotoOutcome::Method::Lossless
               : maxBytes   ? PhotoOutcome::Method::SizeLimit
               : targetLook ? PhotoOutcome::Method::Look
                            : PhotoOutcome::Method::Filter;
    }
};

// A photo's render, handed over when its turn comes.
struct RenderedPhoto {
    std::filesystem::path source;
    const RenderResult& render; // its bitmap is about to be filtered in place
    QImage preview;             // a small copy for the compare view, when asked for
};

struct BatchSummary {
    int files = 0;
    int failures = 0;
    qint64 before = 0;
    qint64 after = 0; // a failed photo counts with its source's size
    double seconds = 0;
    // A dry run's: nothing written, so no sizes after and no saving known.
    bool planned = false;
    // Photos not started because the batch was stopped (not in `files`).
    int stopped = 0;
};

class BatchRunner
{
public:
    struct Hooks {
        // A photo's turn begins: it is rendered and about to be filtered.
        std::function<void(int index, const RenderedPhoto& photo)> started;
        // A photo is done (in the order given); `done` of `total`.
        std::function<void(int index, const PhotoOutcome& outcome, int done, int total)> finished;
        // A photo is about to be decoded, on the thread that decodes it: for
        // tests, to make a decode take as long as they need.
        std::function<void(int index)> decoding;
    };

    explicit BatchRunner(OptimizeSettings settings, bool debug = false)
        : mSettings(std::move(settings)), mDebug(debug)
    {
    }

    // Also makes each photo's preview (SourceRenderer::previewOf) while it
    // renders, for a window that shows the photo being processed.
    void setMakePreviews(bool on) { mMakePreviews = on; }

    // Set from any thread, `stop` ends run() after the photo in progress:
    // each photo not yet started is reported as Stopped. Decodes under way are
    // not waited for (a huge or hostile file may take long): they end on their
    // own and what they made is dropped. Must outlive run().
    void setStopFlag(const std::atomic<bool>* stop) { mStop = stop; }

    BatchSummary run(const std::vector<std::filesystem::path>& photos, const Hooks& hooks);
    // What run() would write, writing nothing: the names it would take
    // (numbered apart as the run numbers them), and the inputs it would
    // refuse before decoding them.
    BatchSummary plan(const std::vector<std::filesystem::path>& photos, const Hooks& hooks);

    // One photo, start to end, on the calling thread.
    static PhotoOutcome optimizePhoto(const std::filesystem::path& source,
                                      const OptimizeSettings& settings);

    // Whether decodes a stopped batch let go are still running (a program
    // that ends meanwhile must not run its static destructors under them),
    // and a wait until none is.
    static bool rendersLetGo();
    static void waitForRendersLetGo();

private:
    OptimizeSettings mSettings;
    bool mDebug = false;
    bool mMakePreviews = false;
    const std::atomic<bool>* mStop = nullptr;
};

} // namespace kalvio
