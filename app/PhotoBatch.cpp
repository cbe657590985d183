// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PhotoBatch.h"

#include "app/PhotoRow.h"
#include "app/RowTexts.h"
#include "pipeline/OutputFolder.h"
#include "platform/FixedTexts.h"
#include "platform/MainThreadCall.h"
#include "platform/Notifier.h"
#include "platform/SystemLog.h"
#include "prefs/HistoryLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace kalvio
{

namespace
{

// The notices' subtitles, for the translation tools; the texts themselves
// are the system's fixed ones (FixedTexts), shown translated.
[[maybe_unused]] const char* const kNoticeSubtitles[] = {
    QT_TRANSLATE_NOOP("kalvio::Notices", "Processing error"),
    QT_TRANSLATE_NOOP("kalvio::Notices", "Error optimization failed"),
    QT_TRANSLATE_NOOP("kalvio::Notices", "Error output failed"),
};

// The failed photo's row as the window will show it: the records below use
// the same words.
PhotoRow rowOf(const PhotoOutcome& outcome)
{
    // Built from the outcome alone, so writing a record needs no access to the window's rows.
    PhotoRow row;
    row.path = outcome.source;
    row.state = PhotoRow::stateOf(outcome);
    row.outcome = outcome;
    return row;
}

} // namespace

// The request is moved in, so the batch works on its own settings from start to end. The notifier
// is kept by reference and must outlive the batch.
PhotoBatch::PhotoBatch(BatchRequest request, Notifier& notifier, QObject* parent)
    : QObject(parent), mRequest(std::move(request)), mNotifier(notifier)
{
}

// The way the batch's signals leave run(). The emitter may run after the caller has moved on, so
// it must capture copies and never references to locals.
void PhotoBatch::deliver(std::function<void()> emitter)
{
    MainThreadCall::post(this, std::move(emitter));
}

// Collects the photos, announces them, runs the retried and the new ones together, then posts at
// most one failure notice and signals the end. Results leave only as signals; no row is touched
// here.
void PhotoBatch::run()
{
    const QString logFile = HistoryLog::logFileName();
    // Refused inputs are already noted as failures during this call, so they count in the notice
    // at the end.
    const QList<FoundPhoto> found = collect();
    if (mRequest.logEnabled) {
        HistoryLog::addToLog(
            HistoryLog::batchStartRecord(static_cast<int>(found.size()), mRequest.rowsBefore),
            logFile);
    }
    // Posted before any progress or photo signal, because the later indexes count the photos
    // announced here.
    deliver([this, found] { emit photosFound(found); });
    // Called when the signal has been posted, which does not mean that a receiver has handled it.
    if (mRequest.probe.rowsKnown) {
        mRequest.probe.rowsKnown();
    }

    OptimizeSettings settings = mRequest.settings;
    // A new output folder is made (with its parents) for the batch; when it
    // cannot be, the photos fail as before and the status line says why.
    if (const engine::Status ready = prepareOutputFolder(settings.outputFolder); !ready) {
        const QString text = tr("The output folder %1 cannot be made: %2")
                                 .arg(displayPath(*settings.outputFolder),
                                      QString::fromStdString(ready.error().reason));
        // The batch goes on after this message, and each photo still reports its own outcome.
        deliver([this, text] { emit statusChanged(text); });
    }
    // Retried photos come first and the found ones follow, and the signals carry positions in this
    // joined list: with 2 retried, index 3 is the second found photo. Receivers must number their
    // rows the same way.
    PathList photos = mRequest.retry;
    for (const FoundPhoto& photo : found) {
        photos.push_back(photo.path);
    }
    BatchRunner runner(settings, mRequest.debug);
    runner.setMakePreviews(true);
    // run() does not clear the flag, so a stop requested during the folder walk still holds here.
    runner.setStopFlag(mStop.flag());
    QElapsedTimer clock;
    clock.start();
    const auto total = static_cast<int>(photos.size());
    deliver([this, total] { emit progressChanged(0, total, -1); });
    BatchRunner::Hooks hooks;
    hooks.started = [this](int index, const RenderedPhoto& photo) {
        const QString status = tr("Processing: %1").arg(displayName(photo.source));
        if (mRequest.debug && !photo.render.bitmap.isNull()) {
            systemLog(QStringLiteral("rectOutput %1 x %2\n")
                          .arg(static_cast<int>(photo.render.rect.width()))
                          .arg(static_cast<int>(photo.render.rect.height())));
        }
        // Keeps a photo that could not be opened (no value) apart from one that was opened but has
        // no metadata (an empty map).
        const std::optional<QVariantMap> metadata =
            photo.render.opened ? std::optional(photo.render.metadata) : std::nullopt;
        // Copies just what the signals need, since `photo` is a reference that belongs to the
        // runner. Both signals go out in one call, so nothing comes between the status text and
        // the photo's start.
        deliver([this, status, index, metadata, preview = photo.preview] {
            emit statusChanged(status);
            emit photoStarted(index, metadata, preview);
        });
        if (mRequest.probe.turnBegins) {
            mRequest.probe.turnBegins(*this, photo.source);
        }
    };
    hooks.finished = [this, &logFile, &clock](int index, const PhotoOutcome& outcome, int done,
                                              int all) {
        // A stopped photo leaves no log line, history record or failure.
        if (outcome.status != PhotoOutcome::Status::Stopped) {
            record(outcome, logFile);
        }
        if (mRequest.probe.turnEnds) {
            mRequest.probe.turnEnds(outcome);
        }
        const double elapsed = static_cast<double>(clock.elapsed()) / 1000.0;
        // Average time per finished photo times the photos left: 4 of 10 done after 8 seconds
        // gives 8 / 4 * 6 = 12 seconds. With none done, -1 stands for no estimate.
        const double left = done > 0 ? elapsed / done * (all - done) : -1;
        const bool stopped = outcome.status == PhotoOutcome::Status::Stopped;
        // photoFinished goes out for a stopped photo too, so its row can leave the running state;
        // only the progress stays where it was.
        deliver([this, index, outcome, done, all, left, stopped] {
            emit photoFinished(index, outcome);
            if (!stopped) {
                emit progressChanged(done, all, left);
            }
        });
    };
    // The hooks refer to `logFile` and `clock` on this stack, so they must not be called after
    // this returns.
    runner.run(photos, hooks);
    postFailureNotice();
    // Progress is reset before finished(), which is the last signal of the batch.
    deliver([this] {
        emit progressChanged(0, 0, -1);
        emit finished();
    });
}

void PhotoBatch::postFailureNotice()
{
    if (mFailures.empty()) {
        return;
    }
    // A lone failure keeps its own subtitle, which says what kind it was; the summary below has
    // room only for a count.
    if (mFailures.size() == 1) {
        const auto& [subtitle, text] = mFailures.front();
        mNotifier.post(
            FixedTexts::kNoticeTitle,
            QCoreApplication::translate("kalvio::Notices", subtitle.toUtf8().constData()), text);
        // Emptied after posting, so a further call would not announce the same failures again.
        mFailures.clear();
        return;
    }
    // A batch of many failures is one notice, not a notice a photo: the
    // first few say what went wrong, the table says the rest.
    constexpr size_t kNamed = 3;
    QStringList lines;
    // With 5 failures this gives three lines and then "and 2 more"; with exactly 3 there is no
    // closing line. Trimming keeps a text that ends in a line break from leaving a gap in the
    // list.
    for (size_t i = 0; i < std::min(kNamed, mFailures.size()); ++i) {
        lines << mFailures[i].second.trimmed();
    }
    if (mFailures.size() > kNamed) {
        lines << tr("and %1 more").arg(mFailures.size() - kNamed);
    }
    // The count includes inputs that were refused before the batch ran, not just photos that
    // failed in it.
    mNotifier.post(FixedTexts::kNoticeTitle, tr("%1 photos failed").arg(mFailures.size()),
                   lines.join(QLatin1Char('\n')));
    mFailures.clear();
}

QList<FoundPhoto> PhotoBatch::collect()
{
    // The tool's collector: a folder is walked as kalvio-optimize walks it
    // (the same skips, the same order), so both front ends take the same
    // photos from the same inputs.
    QList<RefusedInput> refused;
    QStringList skipped;
    const PathList photos = collectPhotos(mRequest.inputs, refused, &skipped);
    for (const QString& output : skipped) {
        systemLog(QStringLiteral("skipped, an earlier output of Kalvio: %1").arg(output));
    }
    // Shared by inputs the collector refuses and photos that vanish afterwards, so both are logged
    // and counted alike.
    auto cannotStat = [this](const QString& error) {
        systemLog(QStringLiteral("getBasicMetaDataForFile, error: %1").arg(error));
        notice(FixedTexts::kNoticeCannotStat, error);
    };
    for (const RefusedInput& input : refused) {
        cannotStat(QStringLiteral("%1: %2").arg(input.path, input.reason));
    }
    QList<FoundPhoto> found;
    for (const std::filesystem::path& photo : photos) {
        struct stat st {
        };
        // Uses the path's own bytes, so a name that does not convert cleanly to text is still
        // found; displayPath() serves the messages only.
        if (::stat(photo.c_str(), &st) != 0) {
            // Gone between the walk and now: said as the walk says it.
            cannotStat(QStringLiteral("%1: %2").arg(displayPath(photo),
                                                    QString::fromLocal8Bit(std::strerror(errno))));
            continue;
        }
        // The size goes out with photosFound, before the photo is processed.
        found.push_back({photo, static_cast<qint64>(st.st_size)});
    }
    return found;
}

// Writes a processed photo's system log lines and history record, and notes a failure for the
// closing notice. Stopped photos must not be passed in: with no failure set they would be logged
// as written.
void PhotoBatch::record(const PhotoOutcome& outcome, const QString& logFile)
{
    const PhotoRow row = rowOf(outcome);
    const QString path = displayPath(outcome.source);
    QString history;
    switch (outcome.failure) {
    // Returns early because it may write two history records, the fixed one and the decoder's
    // reason, where the other outcomes share the single write at the end.
    case PhotoOutcome::Failure::Unreadable: {
        const QString failure = RowTexts::failureLine(row);
        const QString why = RowTexts::reasonLine(row);
        systemLog(failure);
        if (!why.isEmpty()) {
            systemLog(why);
        }
        if (mRequest.logEnabled) {
            HistoryLog::addToLog(HistoryLog::imageUnreadableRecord(path), logFile);
            if (!why.isEmpty()) {
                HistoryLog::addToLog(
                    QStringLiteral("%1: %2%3")
                        .arg(HistoryLog::printable(path),
                             outcome.incomplete ? QStringLiteral("incomplete: ") : QString(),
                             outcome.reason),
                    logFile);
            }
        }
        notice(FixedTexts::kNoticeProcessingError, RowTexts::shownFailureLine(row));
        return;
    }
    case PhotoOutcome::Failure::OutputUnreadable:
        // The same untranslated text serves the history and the notice.
        history = QStringLiteral("get attributes: %1").arg(outcome.reason);
        notice(FixedTexts::kNoticeOutputFailed, history);
        break;
    // These three differ only in their message: a failed copy and an exceeded limit build it from
    // the reason, a failed write takes the engine's text.
    case PhotoOutcome::Failure::CopyFailed:
    case PhotoOutcome::Failure::OverLimit:
    case PhotoOutcome::Failure::NotWritten: {
        if (outcome.failure == PhotoOutcome::Failure::CopyFailed) {
            systemLog(QStringLiteral("copied file:%1, error %2").arg(path, outcome.reason));
        }
        const QString message = outcome.failure == PhotoOutcome::Failure::CopyFailed
                                    ? QStringLiteral("copy failed: ") + outcome.reason
                                : outcome.failure == PhotoOutcome::Failure::OverLimit
                                    ? QStringLiteral("too large: ") + outcome.reason
                                    : outcome.engineText;
        const QString status =
            QStringLiteral("File: %1\n\t%2").arg(displayName(outcome.source), message);
        // Sent at once for each photo, while the notice waits for the end of the batch.
        deliver([this, status] { emit statusChanged(status); });
        if (const QString why = RowTexts::reasonLine(row); !why.isEmpty()) {
            systemLog(why);
        }
        // An unusable output folder is said in words a user can act on; the
        // engine's fixed text stays in the logs.
        notice(FixedTexts::kNoticeOptimizationFailed,
               outcome.engineText == FixedTexts::kBadExportPath
                   ? QStringLiteral("%1: %2").arg(displayName(outcome.source),
                                                  RowTexts::failureWords(row))
                   : RowTexts::shownFailureLine(row));
        history = HistoryLog::engineErrorRecord(path, message);
        break;
    }
    // A warning does not make it a failure: the photo is logged, gets the normal history record
    // and adds nothing to the notice.
    case PhotoOutcome::Failure::None:
        if (!outcome.warning.isEmpty()) {
            systemLog(QStringLiteral("%1: %2").arg(path, outcome.warning));
        }
        if (outcome.status == PhotoOutcome::Status::Kept) {
            systemLog(QStringLiteral("copied file:%1").arg(path));
        }
        history = HistoryLog::fileOptimizedRecord(displayPath(outcome.output),
                                                  outcome.percentOfSource(), outcome.seconds);
        break;
    }
    if (mRequest.logEnabled) {
        HistoryLog::addToLog(history, logFile);
    }
}

void PhotoBatch::notice(const QString& subtitle, const QString& text)
{
    // Only stored here; postFailureNotice() decides at the end between the single text and a
    // summary, whose named failures are the first ones added.
    mFailures.emplace_back(subtitle, text);
}

} // namespace kalvio
