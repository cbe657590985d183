// SPDX-License-Identifier: GPL-3.0-or-later
// One photo's turn through the pipeline, the steps BatchRunner puts in
// order: rendered (on a thread of the batch's), prepared (resized, filtered,
// or encoded for a look, a byte limit or without loss) and written (the
// JPEG, or the source kept, decided before either has the output's name).
//
// Threads: any; one InFlight is worked on by one thread at a time.
#pragma once

#include "engine/LookEncoder.h"
#include "engine/LosslessJpeg.h"
#include "pipeline/BatchRunner.h"
#include "pipeline/PhotoOutcome.h"
#include "pipeline/SourceRenderer.h"

#include <QElapsedTimer>
#include <QImage>
#include <QSize>
#include <QString>
#include <filesystem>
#include <optional>

namespace kalvio
{

// A photo on its way through the pipeline.
struct InFlight {
    std::filesystem::path source;
    qint64 before = 0;
    // The photo's own time: its render, then its turn, without the wait
    // between them in the queue.
    QElapsedTimer clock;
    qint64 renderNanos = 0;
    RenderResult rendered; // its bitmap holds `filtered` until the JPEG is written
    QImage preview;
    engine::Image filtered;
    // The JPEG encoded for a look or a byte limit, instead of `filtered`.
    std::optional<engine::LookEncoding> encoded;
    // A lossless batch's rewrite of a JPEG source.
    std::optional<engine::LosslessJpeg> lossless;
    // A lossless batch's source that is no JPEG, or a JPEG that cannot be
    // rewritten exactly (`keptBecause` says why): kept as it is.
    bool keepAsIs = false;
    QString keptBecause;
    // The upright source's pixels, and whether the output has fewer.
    QSize sourcePixels;
    bool resized = false;
    bool shrunkToFit = false;
    // Why a photo that rendered could not be prepared (memory, no fit).
    QString prepareError;
    PhotoOutcome::Failure prepareFailure = PhotoOutcome::Failure::OverLimit;
};

// Opens, decodes and draws `source` upright (flattened onto white), with a
// preview for the window when asked; the photo's clock starts here.
InFlight renderPhoto(const std::filesystem::path& source, bool debug, bool makePreview);
// Makes the rendered photo ready to be written, as `settings` ask.
void preparePhoto(InFlight& item, const OptimizeSettings& settings);
// Writes the prepared photo, and says what became of it.
PhotoOutcome writePhoto(InFlight item, const OptimizeSettings& settings);

} // namespace kalvio
