// SPDX-License-Identifier: GPL-3.0-or-later
// kalvio-optimize: Kalvio's pipeline for folders, servers and scripts.
#include "cli/CliOptions.h"
#include "cli/CliReporter.h"
#include "pipeline/BatchRunner.h"
#include "pipeline/MemoryTuning.h"
#include "pipeline/OutputFolder.h"
#include "platform/EndingSignals.h"
#include "platform/SettingsStoreQt.h"
#include "platform/StandardStreams.h"
#include "platform/SystemLog.h"
#include "platform/TextLookup.h"
#include "prefs/Preferences.h"

#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

using namespace kalvio;

namespace
{

// The window's output folder setting, so both write to the same place.
std::optional<QString> settingsOutputFolder()
{
    SettingsStoreQt store;
    Preferences prefs(store);
    prefs.load();
    return prefs.outputFolder();
}

int usageError(const QString& text)
{
    std::fprintf(stderr, "kalvio-optimize: %s\n", text.toUtf8().constData());
    return 2;
}

// Where outputs go, checked before any photo is decoded: an existing folder
// (made when missing, unless nothing is to be written), or "" for next to each
// source. Exit status 2 in `status` when it cannot be used.
std::optional<std::filesystem::path> outputFolder(const CliOptions& options, int& status)
{
    status = 0;
    std::optional<std::filesystem::path> folder;
    if (options.outputFolder) {
        folder = options.outputFolder;
    } else {
        // The setting is under the home folder; without one, "~" would be
        // the root of the file system.
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] == '\0') {
            status = usageError(QStringLiteral("HOME is not set, so Kalvio's output folder is "
                                               "unknown; name one with -o DIR or use "
                                               "--next-to-source"));
            return {};
        }
        if (const std::optional<QString> setting = settingsOutputFolder()) {
            folder = pathFromText(*setting);
        }
    }
    if (!folder || folder->empty()) {
        return folder;
    }
    const engine::Status ready = prepareOutputFolder(
        folder, options.dryRun ? FolderCreation::LookOnly : FolderCreation::Make);
    if (!ready) {
        const engine::Error& error = ready.error();
        status =
            error.message == kOutputFolderIsAFile
                ? usageError(QStringLiteral(
                                 "%1: this is a file, not a folder; name a folder to write into")
                                 .arg(displayPath(*folder)))
                : usageError(QStringLiteral("%1: the output folder cannot be made: %2")
                                 .arg(displayPath(*folder), QString::fromStdString(error.reason)));
    }
    return folder;
}

} // namespace

int main(int argc, char** argv)
{
    ensureStandardStreamsOpen();
    removeTemporaryFilesOnEndingSignals();
    // A report nobody reads any more (| head) is a failed write, which ends
    // the run with status 1 and a word on standard error, not a kill.
    std::signal(SIGPIPE, SIG_IGN);
    tuneAllocatorForLargeImages();
    CliOptions options;
    QString error;
    const CliAction action = parseCliArguments(argc, argv, options, error);
    // What is logged for the system, not for the user, stays off standard
    // error unless asked for.
    SystemLog::setEchoToStandardError(options.verbose);
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kalvio"));
    QCoreApplication::setApplicationName(QStringLiteral("Kalvio"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KALVIO_VERSION));

    switch (action) {
    case CliAction::Help:
        // Only the help is in the user's language: what a run prints is read
        // by scripts as much as by people.
        TextLookup::installTranslations(app);
        std::fputs(cliUsage().toUtf8().constData(), stdout);
        return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
    case CliAction::Version:
        std::printf("kalvio-optimize %s\n", KALVIO_VERSION);
        return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
    case CliAction::BadUsage:
        std::fprintf(stderr, "kalvio-optimize: %s\n\n%s", error.toUtf8().constData(),
                     cliUsage().toUtf8().constData());
        return 2;
    case CliAction::Run:
        break;
    }
    int status = 0;
    const std::optional<std::filesystem::path> folder = outputFolder(options, status);
    if (status != 0) {
        return status;
    }
    // The report owns standard output: nothing below it prints there, so JSON
    // lines stay parseable.
    CliReporter reporter(options, ::isatty(STDERR_FILENO) != 0, stdout, stderr);
    QList<RefusedInput> refused;
    QStringList skipped;
    const std::vector<std::filesystem::path> photos =
        collectPhotos(options.inputs, refused, &skipped);
    for (const QString& output : skipped) {
        reporter.skippedOutput(output);
    }
    for (const RefusedInput& input : refused) {
        reporter.refusedInput(input.path, input.reason);
    }
    OptimizeSettings settings{
        folder,
        options.keepDates,
        {options.keepCameraData, options.keepCameraData && options.removeLocation},
        options.targetLook};
    settings.animationsAsStills = options.animationsAsStills;
    settings.lossless = options.lossless;
    settings.maxBytes = options.maxBytes;
    settings.maxEdge = options.maxEdge;
    settings.maxMegapixels = options.maxMegapixels;
    BatchRunner runner(settings);
    BatchRunner::Hooks hooks;
    hooks.finished = [&reporter](int, const PhotoOutcome& o, int done, int total) {
        reporter.fileDone(o, done, total);
    };
    BatchSummary summary = options.dryRun ? runner.plan(photos, hooks) : runner.run(photos, hooks);
    summary.files += static_cast<int>(refused.size());
    summary.failures += static_cast<int>(refused.size());
    reporter.summary(summary);
    // A report that could not be written (a full disk, a closed pipe) is a
    // failed run, whatever the photos did.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        const int err = errno;
        std::fprintf(stderr, "kalvio-optimize: the report cannot be written: %s\n",
                     std::strerror(err));
        return 1;
    }
    return summary.failures == 0 ? 0 : 1;
}
