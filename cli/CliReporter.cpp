// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliReporter.h"

#include "imageio/DecodedImage.h"

#include "pipeline/StatusTexts.h"
#include "platform/FilePath.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace kalvio
{

namespace
{

// Reports a run to the user: one result per photo, refused and skipped inputs, a progress bar and
// a closing summary. The public calls choose the stream and write through put(), while the text
// itself comes from helpers that only build a string, one set for JSON and one for people. Results
// go to mOut; errors, warnings and the bar go to mErr, so piped output holds results alone. The
// bar stays on an unfinished line, so each call that writes a message clears it first, and
// fileDone() draws it again. mSaved and mClock gather the total and the time that the bar shows.
void put(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream); // a failure stays in ferror(stream) for the end of the run
}

// Negative counts become 0 before the cast, since -500 would otherwise turn into
// 18446744073709551116. A run whose outputs grew therefore shows 0 saved in the text and the bar,
// while the JSON summary keeps the signed difference.
QString bytesText(qint64 bytes)
{
    return StatusTexts::formatNumber(static_cast<uint64_t>(std::max<qint64>(bytes, 0)));
}

} // namespace

// Whether there is a bar is settled once, here. The clock starts here too, so time spent between
// construction and the first photo counts in the estimate of the time left.
CliReporter::CliReporter(const CliOptions& options, bool stderrIsTerminal, FILE* out, FILE* err)
    : mOptions(options),
      mProgressBar(stderrIsTerminal && !options.json && !options.quiet && !options.verbose),
      mOut(out), mErr(err)
{
    mClock.start();
}

// The order matters: the old bar is cleared, then messages and the result line are written, and
// the new bar comes last so that it stays at the bottom of the terminal.
void CliReporter::fileDone(const PhotoOutcome& outcome, int done, int total)
{
    mSaved += outcome.saving();
    clearProgress();
    if (outcome.failed()) {
        // Both values go in with a single arg() call, so a file name that holds "%2" is not taken
        // for a placeholder.
        put(mErr, QStringLiteral("kalvio-optimize: %1: %2\n")
                      .arg(displayPath(outcome.source), errorText(outcome)));
    } else if (!outcome.warning.isEmpty()) {
        put(mErr, QStringLiteral("kalvio-optimize: %1: warning: %2\n")
                      .arg(displayPath(outcome.source), outcome.warning));
    }
    // The text line of an optimized photo has no place for a note, so it is told here; textLine()
    // itself works the note into the lines of kept and planned photos.
    if (outcome.status == PhotoOutcome::Status::Optimized && !outcome.note().isEmpty()) {
        put(mErr, QStringLiteral("kalvio-optimize: %1: %2\n")
                      .arg(displayPath(outcome.source), outcome.note()));
    }
    // JSON gets a line for failed photos too, so a script sees each outcome. The text form leaves
    // them out, as the error above already names them, and prints no line at all while the bar is
    // in use.
    if (mOptions.json) {
        put(mOut, jsonLine(outcome) + QLatin1Char('\n'));
    } else if (!mOptions.quiet && !mProgressBar && !outcome.failed()) {
        put(mOut, textLine(outcome) + QLatin1Char('\n'));
    }
    if (mProgressBar) {
        put(mErr, progressLine(done, total, mSaved, static_cast<double>(mClock.elapsed()) / 1000));
        mProgressShown = true;
    }
}

// Printed even with --quiet, as a refused input counts as a failure for the reader. It leaves
// mSaved alone.
void CliReporter::refusedInput(const QString& path, const QString& reason)
{
    clearProgress();
    put(mErr, QStringLiteral("kalvio-optimize: %1: %2\n").arg(path, reason));
    if (mOptions.json) {
        put(mOut, refusedJsonLine(path, reason) + QLatin1Char('\n'));
    }
}

// Told on mErr only: a JSON run gets no object for a skipped file.
void CliReporter::skippedOutput(const QString& path)
{
    if (mOptions.quiet) {
        return;
    }
    clearProgress();
    put(mErr,
        QStringLiteral("kalvio-optimize: %1: skipped, an earlier output of Kalvio\n").arg(path));
}

void CliReporter::summary(const BatchSummary& summary)
{
    clearProgress();
    if (mOptions.json) {
        put(mOut, summaryJsonLine(summary) + QLatin1Char('\n'));
    } else {
        // With --quiet the summary moves to mErr, which leaves mOut empty. A JSON run keeps it on
        // mOut, quiet or not.
        put(mOptions.quiet ? mErr : mOut, summaryText(summary) + QLatin1Char('\n'));
    }
}

// Returns to the start of the line and erases to its end. The flag makes a second call do nothing,
// so no escape codes reach mErr when no bar was drawn.
void CliReporter::clearProgress()
{
    if (mProgressShown) {
        put(mErr, QStringLiteral("\r\033[K"));
        mProgressShown = false;
    }
}

// These words are values in the JSON output, so scripts may depend on them. Without a default
// label, a compiler can warn when a new method is not handled here.
QString CliReporter::methodName(PhotoOutcome::Method method)
{
    switch (method) {
    case PhotoOutcome::Method::Look:
        return QStringLiteral("look");
    case PhotoOutcome::Method::Lossless:
        return QStringLiteral("lossless");
    case PhotoOutcome::Method::SizeLimit:
        return QStringLiteral("max-bytes");
    case PhotoOutcome::Method::Filter:
        break;
    }
    return QStringLiteral("filter");
}

// Gives an empty text when there is no failure; the callers here ask only after failed().
QString CliReporter::errorText(const PhotoOutcome& o)
{
    switch (o.failure) {
    case PhotoOutcome::Failure::Unreadable:
        return QStringLiteral("Unable to read image: %1").arg(o.reason);
    case PhotoOutcome::Failure::NotWritten:
        return o.reason.isEmpty() ? o.engineText
                                  : QStringLiteral("%1 (%2)").arg(o.engineText, o.reason);
    case PhotoOutcome::Failure::OutputUnreadable:
        return QStringLiteral("get attributes: %1").arg(o.reason);
    case PhotoOutcome::Failure::CopyFailed:
        return QStringLiteral("copy failed: ") + o.reason;
    case PhotoOutcome::Failure::OverLimit:
        return QStringLiteral("too large: ") + o.reason;
    case PhotoOutcome::Failure::None:
        break;
    }
    return {};
}

QString CliReporter::jsonLine(const PhotoOutcome& o)
{
    // A planned photo has no size after it yet, and so no saving.
    const bool sized = !o.failed() && o.status != PhotoOutcome::Status::Planned;
    // These nine keys are present for every photo, with null where there is no value, so a reader
    // need not test for them. The keys added below appear only when they apply.
    QJsonObject object{
        {QStringLiteral("source"), displayPath(o.source)},
        {QStringLiteral("output"),
         o.output.empty() ? QJsonValue() : QJsonValue(displayPath(o.output))},
        {QStringLiteral("bytesBefore"), o.before},
        {QStringLiteral("bytesAfter"), sized ? QJsonValue(o.after) : QJsonValue()},
        {QStringLiteral("saving"), sized ? QJsonValue(o.saving()) : QJsonValue()},
        {QStringLiteral("seconds"), o.seconds},
        {QStringLiteral("status"), PhotoOutcome::statusText(o.status)},
        {QStringLiteral("error"), o.failed() ? QJsonValue(errorText(o)) : QJsonValue()},
        // A cut-short photo is never a clean success; say so apart
        // from the error text, for scripts.
        {QStringLiteral("incomplete"), o.incomplete}};
    if (!o.warning.isEmpty() && !o.failed()) {
        object.insert(QStringLiteral("warning"), o.warning);
    }
    if (!o.note().isEmpty()) {
        object.insert(QStringLiteral("note"), o.note());
    }
    if (!o.outputIfKept.empty()) {
        object.insert(QStringLiteral("outputIfKept"), displayPath(o.outputIfKept));
    }
    if (o.look) {
        // Rounded to three decimals: 1.23456 becomes 1235 / 1000 = 1.235.
        object.insert(QStringLiteral("look"), std::round(*o.look * 1000) / 1000);
        object.insert(QStringLiteral("lookEstimated"), o.lookEstimated);
    }
    if (o.status != PhotoOutcome::Status::Planned) {
        object.insert(QStringLiteral("method"), methodName(o.method));
    }
    // A default QSize is -1 x -1 and not valid, so width and height are left out when no size was
    // set.
    if (o.pixelSize.isValid()) {
        object.insert(QStringLiteral("width"), o.pixelSize.width());
        object.insert(QStringLiteral("height"), o.pixelSize.height());
    }
    // The compact form has no line breaks, and one inside a string is escaped, so each object
    // stays on one line. The caller adds the newline.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Carries the same nine keys as jsonLine(), so a script can read both kinds of line alike; a key
// added to the fixed set there belongs here too. The status is spelled out here, while jsonLine()
// takes it from PhotoOutcome::statusText().
QString CliReporter::refusedJsonLine(const QString& path, const QString& reason)
{
    QJsonObject object{{QStringLiteral("source"), path},
                       {QStringLiteral("output"), QJsonValue()},
                       {QStringLiteral("bytesBefore"), QJsonValue()},
                       {QStringLiteral("bytesAfter"), QJsonValue()},
                       {QStringLiteral("saving"), QJsonValue()},
                       {QStringLiteral("seconds"), 0},
                       {QStringLiteral("status"), QStringLiteral("failed")},
                       {QStringLiteral("error"), reason},
                       {QStringLiteral("incomplete"), false}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The "summary" key marks this line apart from those of the files. After a dry run the size after
// and the saving are null, as nothing was written.
QString CliReporter::summaryJsonLine(const BatchSummary& s)
{
    QJsonObject object{
        {QStringLiteral("summary"), true},
        {QStringLiteral("files"), s.files},
        {QStringLiteral("failures"), s.failures},
        {QStringLiteral("bytesBefore"), s.before},
        {QStringLiteral("bytesAfter"), s.planned ? QJsonValue() : QJsonValue(s.after)},
        {QStringLiteral("saving"), s.planned ? QJsonValue() : QJsonValue(s.before - s.after)},
        {QStringLiteral("seconds"), s.seconds}};
    if (s.planned) {
        object.insert(QStringLiteral("dryRun"), true);
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString CliReporter::textLine(const PhotoOutcome& o)
{
    switch (o.status) {
    case PhotoOutcome::Status::Planned:
        // The second possible name goes before a note: when both are set, only the name is shown.
        if (!o.outputIfKept.empty()) {
            return QStringLiteral("%1 -> %2 (would write; %3 instead if the JPEG is not smaller)")
                .arg(displayPath(o.source), displayPath(o.output), displayPath(o.outputIfKept));
        }
        if (!o.note().isEmpty()) {
            return QStringLiteral("%1 -> %2 (would write; %3)")
                .arg(displayPath(o.source), displayPath(o.output), o.note());
        }
        return QStringLiteral("%1 -> %2 (would write)")
            .arg(displayPath(o.source), displayPath(o.output));
    case PhotoOutcome::Status::Kept:
        if (!o.note().isEmpty()) {
            return QStringLiteral("%1 -> %2 (%3, %4, %5 s)")
                .arg(displayPath(o.source), displayPath(o.output), bytesText(o.before), o.note())
                .arg(o.seconds, 0, 'f', 2);
        }
        return QStringLiteral("%1 -> %2 (%3, not smaller: source kept, %4 s)")
            .arg(displayPath(o.source), displayPath(o.output), bytesText(o.before))
            .arg(o.seconds, 0, 'f', 2);
    default:
        if ((o.method != PhotoOutcome::Method::Filter && o.method != PhotoOutcome::Method::Look) ||
            o.resized) {
            // A single arg() fills the lowest number still open, so the calls must follow the
            // order of the placeholders. The look part brings its own comma because it may be
            // empty: an estimated 1.234 adds ", looks about 1.23", no look adds nothing.
            return QStringLiteral("%1 -> %2 (%3 -> %4, -%5%, %6%7, %8 s)")
                .arg(displayPath(o.source), displayPath(o.output), bytesText(o.before),
                     bytesText(o.after))
                .arg(o.savingPercent)
                .arg(o.methodText())
                .arg(o.look ? QStringLiteral(", looks %1%2")
                                  .arg(o.lookEstimated ? QStringLiteral("about ") : QString())
                                  .arg(*o.look, 0, 'f', 2)
                            : QString())
                .arg(o.seconds, 0, 'f', 2);
        }
        if (o.look) {
            return QStringLiteral("%1 -> %2 (%3 -> %4, -%5%, looks %6%7, %8 s)")
                .arg(displayPath(o.source), displayPath(o.output), bytesText(o.before),
                     bytesText(o.after))
                .arg(o.savingPercent)
                .arg(o.lookEstimated ? QStringLiteral("about ") : QString())
                .arg(*o.look, 0, 'f', 2)
                .arg(o.seconds, 0, 'f', 2);
        }
        return QStringLiteral("%1 -> %2 (%3 -> %4, -%5%, %6 s)")
            .arg(displayPath(o.source), displayPath(o.output), bytesText(o.before),
                 bytesText(o.after))
            .arg(o.savingPercent)
            .arg(o.seconds, 0, 'f', 2);
    }
}

QString CliReporter::summaryText(const BatchSummary& s)
{
    if (s.planned) {
        return QStringLiteral("%1 files, %2 would fail, %3 to read; dry run: nothing written")
            .arg(s.files)
            .arg(s.failures)
            .arg(bytesText(s.before));
    }
    return QStringLiteral("%1 files, %2 failed, %3 -> %4, saved %5 (%6%) in %7 s")
        .arg(s.files)
        .arg(s.failures)
        .arg(bytesText(s.before), bytesText(s.after), bytesText(s.before - s.after))
        .arg(savingPercent(s.before, s.after))
        .arg(s.seconds, 0, 'f', 1);
}

// Starts with a carriage return and ends without a newline, which lets clearProgress() wipe it
// later.
QString CliReporter::progressLine(int done, int total, qint64 saved, double elapsed)
{
    constexpr int width = 30;
    // Whole division: 7 of 20 files give 7 * 30 / 20 = 10 marks and 20 dots, and the last mark
    // appears only with the last file. A total of 0 shows a full bar instead of dividing by zero.
    const int filled = total > 0 ? done * width / total : width;
    // Assumes that the remaining files take the average time so far: 7 of 20 done in 14 s is 2 s
    // each, so 13 * 2 = 26 s are left. Before the first file there is no average, and it shows 0.
    const double left = done > 0 ? elapsed / done * (total - done) : 0;
    const int seconds = static_cast<int>(left + 0.5);
    // The time is minutes and seconds padded to two digits, so 125 s reads 02:05. Hours are not
    // split off: 6000 s reads 100:00.
    return QStringLiteral("\r[%1%2] %3/%4 files, %5 saved, %6:%7 left")
        .arg(QString(filled, QLatin1Char('#')), QString(width - filled, QLatin1Char('.')))
        .arg(done)
        .arg(total)
        .arg(bytesText(saved))
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace kalvio
