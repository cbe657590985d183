// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/PhotoOutcome.h"

#include "pipeline/PhotoPipeline.h"

#include <QStringList>

namespace kalvio
{

namespace
{

// Words a photo's outcome for display from fields that are already filled in. note() gathers its
// parts in a fixed order, the animation's first, and joins them with "; ", while methodText() and
// statusText() each give one short phrase. The free savingPercent() works from two byte counts
// alone.
QString animationNote(const PhotoOutcome& outcome)
{
    if (outcome.frames <= 1) {
        return {};
    }
    switch (outcome.status) {
    case PhotoOutcome::Status::Kept:
        return QStringLiteral("an animation of %1 frames: kept as it is, since a JPEG holds one "
                              "picture")
            .arg(outcome.frames);
    case PhotoOutcome::Status::Optimized:
        return QStringLiteral("first frame only, of an animation of %1 frames").arg(outcome.frames);
    // With outputIfKept set, the plan still allows either a JPEG or a copy, so neither animation
    // text can be promised yet.
    case PhotoOutcome::Status::Planned:
        return outcome.outputIfKept.empty()
                   ? QStringLiteral("an animation of %1 frames: to be kept as it is")
                         .arg(outcome.frames)
                   : QString();
    case PhotoOutcome::Status::Failed:
    case PhotoOutcome::Status::Stopped:
        break;
    }
    return {};
}

QString pixelsText(const QSize& size)
{
    return QStringLiteral("%1 × %2").arg(size.width()).arg(size.height());
}

} // namespace

QString PhotoOutcome::note() const
{
    QStringList notes;
    if (const QString animation = animationNote(*this); !animation.isEmpty()) {
        notes << animation;
    }
    // animationNote gives nothing for these two, so the joined text is empty, and no resize or
    // lossless remark reaches a photo without an output.
    if (status == Status::Failed || status == Status::Stopped) {
        return notes.join(QStringLiteral("; "));
    }
    // A copy of the source has no valid pixelSize, so it never claims to have been shrunk.
    if (shrunkToFit && pixelSize.isValid()) {
        notes << QStringLiteral("made %1 (from %2) to fit %3 bytes")
                     .arg(pixelsText(pixelSize), pixelsText(sourcePixels))
                     .arg(maxBytes);
    }
    if (keptForLossless) {
        notes << (keptBecause.isEmpty()
                      ? QStringLiteral("lossless: not a JPEG, kept as it is")
                      : QStringLiteral("lossless: cannot be rewritten exactly (%1), kept as it is")
                            .arg(keptBecause));
    }
    if (orientationTagKept) {
        notes << QStringLiteral("lossless: its size does not allow turning it without loss, so "
                                "its orientation tag was kept");
    }
    return notes.join(QStringLiteral("; "));
}

QString PhotoOutcome::methodText() const
{
    QString text;
    switch (method) {
    case Method::Filter:
        text = QStringLiteral("filter");
        break;
    case Method::Look:
        text = QStringLiteral("look");
        break;
    case Method::Lossless:
        text = QStringLiteral("lossless");
        break;
    case Method::SizeLimit:
        text = QStringLiteral("at most %1 bytes").arg(maxBytes);
        break;
    }
    // Without a resize the method stands alone; with one it reads like "look, 2560 × 1707".
    if (resized && pixelSize.isValid()) {
        text += QStringLiteral(", ") + pixelsText(pixelSize);
    }
    return text;
}

QString PhotoOutcome::statusText(Status status)
{
    switch (status) {
    case Status::Optimized:
        return QStringLiteral("optimized");
    case Status::Kept:
        return QStringLiteral("kept");
    case Status::Planned:
        return QStringLiteral("planned");
    case Status::Stopped:
        return QStringLiteral("stopped");
    // Failed shares the return after the switch, which also gives a value outside the enum a text.
    case Status::Failed:
        break;
    }
    return QStringLiteral("failed");
}

int savingPercent(qint64 sourceSize, qint64 outputSize)
{
    // Also keeps a zero source size out of the division in percentOfSource.
    if (sourceSize <= 0 || outputSize >= sourceSize) {
        return 0;
    }
    // The truncated share rounds the saving up: 456 of 1000 bytes is 45.6, cut to 45, so 55 is
    // shown, and 999 of 1000 still shows 1.
    return 100 - PhotoPipeline::percentOfSource(sourceSize, outputSize);
}

} // namespace kalvio
