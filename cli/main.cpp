// SPDX-License-Identifier: GPL-3.0-or-later
// kalvio-optimize: Kalvio's pipeline for folders, servers and scripts.
#include "cli/CliOptions.h"
#include "cli/CliReporter.h"
#include "pipeline/BatchRunner.h"
#include "pipeline/MemoryTuning.h"
#include "platform/SettingsStoreQt.h"
#include "platform/StandardStreams.h"
#include "prefs/Preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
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

} // namespace

int main(int argc, char** argv)
{
    ensureStandardStreamsOpen();
    tuneAllocatorForLargeImages();
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kalvio"));
    QCoreApplication::setApplicationName(QStringLiteral("Kalvio"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KALVIO_VERSION));

    CliOptions options;
    QString error;
    switch (parseCliArguments(app.arguments().mid(1), options, error)) {
    case CliAction::Help:
        std::fputs(cliUsage().toUtf8().constData(), stdout);
        return 0;
    case CliAction::Version:
        std::printf("kalvio-optimize %s\n", KALVIO_VERSION);
        return 0;
    case CliAction::BadUsage:
        std::fprintf(stderr, "kalvio-optimize: %s\n\n%s", error.toUtf8().constData(),
                     cliUsage().toUtf8().constData());
        return 2;
    case CliAction::Run:
        break;
    }
    const std::optional<QString> folder =
        options.outputFolder ? options.outputFolder : settingsOutputFolder();
    if (folder && !folder->isEmpty() && !options.dryRun && !QFileInfo::exists(*folder)) {
        QDir().mkpath(*folder);
    }
    // The report owns standard output (JSON lines must stay parseable); the
    // engine prints its own diagnostics there, so they are sent to standard
    // error instead.
    std::fflush(stdout);
    FILE* report = stdout;
    if (const int reportFd = ::dup(STDOUT_FILENO); reportFd >= 0) {
        report = ::fdopen(reportFd, "w");
        if (report == nullptr) {
            ::close(reportFd);
            report = stdout;
        } else {
            ::dup2(STDERR_FILENO, STDOUT_FILENO);
        }
    }
    CliReporter reporter(options, ::isatty(STDERR_FILENO) != 0, report, stderr);
    QList<RefusedInput> refused;
    const QStringList photos = collectPhotos(options.inputs, refused);
    for (const RefusedInput& input : refused) {
        reporter.refusedInput(input.path, input.reason);
    }
    BatchRunner runner(OptimizeSettings{
        folder,
        options.keepDates,
        {options.keepCameraData, options.keepCameraData && options.removeLocation}});
    BatchRunner::Hooks hooks;
    hooks.finished = [&reporter](int, const PhotoOutcome& o, int done, int total) {
        reporter.fileDone(o, done, total);
    };
    BatchSummary summary = options.dryRun ? runner.plan(photos, hooks) : runner.run(photos, hooks);
    summary.failures += static_cast<int>(refused.size());
    reporter.summary(summary);
    std::fflush(report);
    return summary.failures == 0 ? 0 : 1;
}
