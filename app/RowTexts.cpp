// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RowTexts.h"

#include "engine/LookTarget.h"
#include "pipeline/ShownReason.h"
#include "pipeline/StatusTexts.h"
#include "platform/FixedTexts.h"

#include <QLocale>
#include <QStringList>

namespace kalvio
{

namespace
{

using State = PhotoRow::State;
using Failure = PhotoOutcome::Failure;

// The time of a photo that has no output: none to show.
const QString kNoTime = QStringLiteral("\u2013");

// The engine's text, or what the row says instead when the copy failed.
QString notWrittenMessage(const PhotoOutcome& outcome)
{
    switch (outcome.failure) {
    case Failure::CopyFailed:
        return QStringLiteral("copy failed: ") + outcome.reason;
    case Failure::OverLimit:
        return QStringLiteral("too large: ") + outcome.reason;
    default:
        break;
    }
    return outcome.engineText;
}

} // namespace

RowTexts::Icon RowTexts::icon(const PhotoRow& row)
{
    switch (row.state) {
    case State::Done:
        return Icon::Check;
    case State::Warning:
        return Icon::Warning;
    case State::Failed:
        return Icon::Error;
    case State::Waiting:
    case State::Stopped:
        break;
    }
    return Icon::None;
}

QString RowTexts::sizeText(const PhotoRow& row)
{
    return StatusTexts::formatNumber(static_cast<uint64_t>(row.size));
}

QString RowTexts::outputSizeText(const PhotoRow& row)
{
    switch (row.state) {
    case State::Done:
    case State::Warning:
        return StatusTexts::formatNumber(static_cast<uint64_t>(row.outcome.after));
    case State::Failed:
        return QStringLiteral("-");
    case State::Waiting:
    case State::Stopped:
        break;
    }
    return {};
}

QString RowTexts::savingsText(const PhotoRow& row)
{
    switch (row.state) {
    case State::Waiting:
        return QStringLiteral("-");
    case State::Stopped:
        return tr("Stopped");
    case State::Done:
    case State::Warning:
        return QStringLiteral("%1%").arg(row.outcome.savingPercent);
    case State::Failed:
        break;
    }
    switch (row.outcome.failure) {
    case Failure::Unreadable:
        // "Error! 2" is what rows have always said; the words are translated.
        return tr("Error! 2");
    case Failure::OutputUnreadable:
        return QStringLiteral("-");
    case Failure::None:
    case Failure::NotWritten:
    case Failure::CopyFailed:
    case Failure::OverLimit:
        break;
    }
    return tr("Error!");
}

QString RowTexts::secondsText(double seconds)
{
    return tr("%1 sec").arg(QLocale().toString(seconds, 'f', 2));
}

QString RowTexts::timeText(const PhotoRow& row)
{
    switch (row.state) {
    case State::Waiting:
        return QString(QChar(0x2026));
    case State::Done:
    case State::Warning:
        return secondsText(row.outcome.seconds);
    case State::Stopped:
    case State::Failed:
        break;
    }
    return kNoTime;
}

QString RowTexts::failureLine(const PhotoRow& row)
{
    if (!row.failed()) {
        return {};
    }
    switch (row.outcome.failure) {
    case Failure::Unreadable:
        return QStringLiteral("%1: %2").arg(FixedTexts::kUnableToRead, displayPath(row.path));
    case Failure::OutputUnreadable:
        return QStringLiteral("-");
    case Failure::None:
    case Failure::NotWritten:
    case Failure::CopyFailed:
    case Failure::OverLimit:
        break;
    }
    return QStringLiteral("File: %1\n\t%2\n")
        .arg(displayPath(row.path), notWrittenMessage(row.outcome));
}

QString RowTexts::shownFailureLine(const PhotoRow& row)
{
    if (row.failed() && row.outcome.failure == Failure::Unreadable) {
        return tr("Unable to read image: %1").arg(displayPath(row.path));
    }
    return failureLine(row);
}

QString RowTexts::reasonLine(const PhotoRow& row)
{
    const PhotoOutcome& outcome = row.outcome;
    if (!row.failed() || outcome.reason.isEmpty()) {
        return {};
    }
    switch (outcome.failure) {
    case Failure::Unreadable:
        return QStringLiteral("%1: %2%3")
            .arg(displayPath(row.path),
                 outcome.incomplete ? QStringLiteral("incomplete: ") : QString(), outcome.reason);
    case Failure::NotWritten:
        // The engine's text guesses ("already exists?"); this is what happened.
        return QStringLiteral("%1: %2").arg(displayPath(row.path), outcome.reason);
    case Failure::None:
    case Failure::OutputUnreadable:
    case Failure::CopyFailed:
    case Failure::OverLimit:
        break;
    }
    return {};
}

QString RowTexts::failureWords(const PhotoRow& row)
{
    if (!row.failed()) {
        return {};
    }
    const PhotoOutcome& outcome = row.outcome;
    switch (outcome.failure) {
    case Failure::Unreadable:
        if (outcome.reason.isEmpty()) {
            return tr("Kalvio cannot read this photo.");
        }
        // An incomplete file's reason says so itself.
        return tr("Kalvio cannot read this photo: %1").arg(shownReason(outcome.reason));
    case Failure::CopyFailed:
        return tr("The JPEG was not smaller and the source could not be copied in its place: %1")
            .arg(shownReason(outcome.reason));
    case Failure::OverLimit:
        return tr("Kalvio cannot make this photo as small as %1, not even at the coarsest look.")
            .arg(StatusTexts::formatNumber(static_cast<uint64_t>(outcome.maxBytes)));
    case Failure::None:
    case Failure::NotWritten:
    case Failure::OutputUnreadable:
        break;
    }
    const QString message =
        outcome.failure == Failure::OutputUnreadable ? QString() : outcome.engineText;
    if (message == FixedTexts::kBadExportPath) {
        return tr("The output folder is missing or is not a folder; choose one in the "
                  "preferences.");
    }
    if (!outcome.reason.isEmpty()) {
        return tr("The optimized photo could not be written: %1").arg(shownReason(outcome.reason));
    }
    return message;
}

QString RowTexts::warningWords(const PhotoRow& row)
{
    if (row.state != State::Warning) {
        return {};
    }
    return tr("Written from a damaged photo: %1").arg(shownReason(row.outcome.warning));
}

QString RowTexts::noteWords(const PhotoRow& row)
{
    if (!row.processed() || row.failed()) {
        return {};
    }
    const PhotoOutcome& outcome = row.outcome;
    QStringList notes;
    if (outcome.frames > 1) {
        notes << (outcome.status == PhotoOutcome::Status::Kept
                      ? tr("An animation of %1 frames: kept as it is, since a JPEG holds one "
                           "picture")
                            .arg(outcome.frames)
                      : tr("First frame only, of an animation of %1 frames").arg(outcome.frames));
    }
    if (outcome.shrunkToFit && outcome.pixelSize.isValid()) {
        notes << tr("Made %1 × %2 pixels to fit %3")
                     .arg(outcome.pixelSize.width())
                     .arg(outcome.pixelSize.height())
                     .arg(StatusTexts::formatNumber(static_cast<uint64_t>(outcome.maxBytes)));
    }
    if (outcome.keptForLossless) {
        notes << (outcome.keptBecause.isEmpty()
                      ? tr("Lossless: not a JPEG, so kept as it is")
                      : tr("Lossless: it cannot be rewritten exactly (%1), so it is kept as it is")
                            .arg(shownReason(outcome.keptBecause)));
    }
    if (outcome.orientationTagKept) {
        notes << tr("Lossless: its size does not allow turning it without loss, so its "
                    "orientation tag was kept");
    }
    return notes.join(QStringLiteral("; "));
}

QString RowTexts::encodingText(const PhotoRow& row)
{
    if (!row.processed() || row.failed()) {
        return {};
    }
    const PhotoOutcome& outcome = row.outcome;
    if (outcome.status == PhotoOutcome::Status::Kept) {
        return tr("Source kept");
    }
    QString text;
    switch (outcome.method) {
    case PhotoOutcome::Method::Filter:
        text = tr("Filter");
        break;
    case PhotoOutcome::Method::Look:
        text = outcome.lookTarget == engine::kDefaultTargetLook ? tr("Same look")
               : outcome.lookTarget == engine::kCloseTargetLook
                   ? tr("Smaller, still close")
                   : tr("Look %L1").arg(outcome.lookTarget, 0, 'f', 1);
        break;
    case PhotoOutcome::Method::Lossless:
        text = tr("Lossless");
        break;
    case PhotoOutcome::Method::SizeLimit:
        text = tr("At most %1").arg(StatusTexts::formatNumber(uint64_t(outcome.maxBytes)));
        break;
    }
    if (outcome.resized && outcome.pixelSize.isValid()) {
        text += QStringLiteral(" · %1 × %2")
                    .arg(outcome.pixelSize.width())
                    .arg(outcome.pixelSize.height());
    }
    return text;
}

QString RowTexts::lookWords(const PhotoRow& row)
{
    if (row.failed() || !row.processed() || !row.outcome.look) {
        return {};
    }
    // Lower is closer; "≈" when only tiles of a large photo were measured.
    // The number alone means nothing to most people: where a difference
    // begins to show is said with it.
    const QString number = QLocale().toString(*row.outcome.look, 'f', 2);
    return tr("difference %1 (seen from 1.0)")
        .arg(row.outcome.lookEstimated ? QStringLiteral("≈") + number : number);
}

QString RowTexts::statusToolTip(const PhotoRow& row)
{
    if (!row.processed()) {
        return {};
    }
    if (row.failed()) {
        // The log's reason line says which failures have a reason to give;
        // the tooltip gives it in the user's words.
        const QString line = shownFailureLine(row);
        return reasonLine(row).isEmpty()
                   ? line
                   : line + QLatin1Char('\n') +
                         QStringLiteral("%1: %2").arg(displayPath(row.path),
                                                      shownReason(row.outcome.reason));
    }
    QString tip = displayPath(row.outcome.output);
    for (const QString& words : {warningWords(row), noteWords(row)}) {
        if (!words.isEmpty()) {
            tip += QLatin1Char('\n') + words;
        }
    }
    return tip;
}

} // namespace kalvio
