// SPDX-License-Identifier: GPL-3.0-or-later
// What became of one photo: the single answer of the pipeline, which the
// window's rows and the command-line tool's lines only format.
#pragma once

#include <QSize>
#include <QString>
#include <QtGlobal>
#include <filesystem>
#include <optional>

namespace kalvio
{

struct PhotoOutcome {
    enum class Status {
        Optimized, // the JPEG is the output (smaller, or kept since a copy would give the
                   // location away)
        Kept,      // the JPEG was not smaller: the output is the source, copied
        Failed,
        Planned, // a dry run: `output` is where it would go
        Stopped, // the batch was stopped before the photo's turn; nothing written
    };
    enum class Failure {
        None,
        Unreadable,       // the source could not be opened, decoded or drawn
        NotWritten,       // the engine wrote no JPEG (engineText says what it said)
        OutputUnreadable, // the written output's attributes could not be read
        CopyFailed,       // the JPEG was not smaller and the source could not be copied
        OverLimit,        // no output fits the byte limit (`reason` says what came closest)
    };

    // How the picture was written, as chosen for the batch.
    enum class Method {
        Filter,    // the block filter at quality 75, the default
        Look,      // the smallest JPEG at a look
        Lossless,  // the source's JPEG data, rewritten without a pixel changed
        SizeLimit, // the closest look that fits a number of bytes
    };

    std::filesystem::path source;
    std::filesystem::path output; // the output file; empty when failed
    Status status = Status::Failed;
    Failure failure = Failure::None;
    qint64 before = 0; // the source's bytes, as read
    qint64 after = 0;  // the output's bytes (0 when failed)
    // The saving in percent, as both front ends show it: 100 - p, where p is
    // the output's size in percent of the source's, truncated; 0 when the
    // output is not smaller.
    int savingPercent = 0;
    double seconds = 0;
    // The engine's text for NotWritten ("Error: ...").
    QString engineText;
    // Why it failed in the decoder's or the system's words; may be empty.
    QString reason;
    // The source ends before its picture does.
    bool incomplete = false;
    // What was wrong with a source that was still written (damaged data the
    // decoder got past); empty for a clean one.
    QString warning;
    // The source's frames: more than 1 for an animation.
    int frames = 1;
    // How the JPEG looks next to the source (butteraugli 3-norm, lower is
    // closer), when the photo was encoded for a look and it was measured.
    std::optional<double> look;
    // `look` was measured on tiles sampled from a large photo, not on all of it.
    bool lookEstimated = false;
    Method method = Method::Filter;
    // The written JPEG's pixels, upright; invalid for a copy of the source.
    QSize pixelSize;
    // The picture was made smaller than the source's `sourcePixels`: by the
    // batch's size limits, or (`shrunkToFit`) since not even the coarsest
    // look fitted the byte limit at its size.
    bool resized = false;
    bool shrunkToFit = false;
    QSize sourcePixels;
    // The byte limit of a SizeLimit batch, the target of a Look batch.
    qint64 maxBytes = 0;
    double lookTarget = 0;
    // Lossless: the picture's size does not allow turning it without loss,
    // so it is written as stored and its orientation tag kept.
    bool orientationTagKept = false;
    // Lossless: not a JPEG, or one with no exact rewrite (`keptBecause`
    // says why), so kept as it is.
    bool keptForLossless = false;
    QString keptBecause;
    // A dry run's name for a source that is no JPEG, should its JPEG turn out
    // not smaller: the run then keeps a copy under this name instead of
    // `output` (and names after it may shift). Empty otherwise.
    std::filesystem::path outputIfKept;

    bool failed() const { return status == Status::Failed; }
    // Bytes saved; nothing for a failure, a copy or a larger JPEG.
    qint64 saving() const { return !failed() && after < before ? before - after : 0; }
    // p of savingPercent (0 when not smaller): the history log records it.
    int percentOfSource() const { return savingPercent > 0 ? 100 - savingPercent : 0; }
    static QString statusText(Status status);
    // What a user should know of an output that is as it should be: an
    // animation kept as it is (or to be, in a dry run), only its first
    // frame written, a picture made smaller to fit the byte limit, a
    // lossless rewrite that kept the orientation tag or a source kept since
    // it is no JPEG. Empty otherwise.
    QString note() const;
    // How it was written, in a few words ("same look", "lossless, 2560 × 1707").
    QString methodText() const;
};

// The saving shown for a `sourceSize` byte photo whose output has
// `outputSize` bytes (see PhotoOutcome::savingPercent).
int savingPercent(qint64 sourceSize, qint64 outputSize);

} // namespace kalvio
