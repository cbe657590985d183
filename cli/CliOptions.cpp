// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliOptions.h"

namespace kalvio
{

QString cliUsage()
{
    return QStringLiteral(
        "Usage: kalvio-optimize [options] FILE|FOLDER...\n"
        "\n"
        "Makes photos smaller: each one is turned upright, filtered and written as a\n"
        "progressive JPEG at quality 75 named NAME_optimized.jpg. When that is not\n"
        "smaller, the output holds a copy of the source. Folders are walked\n"
        "recursively for photos. Existing files are never replaced.\n"
        "\n"
        "Options:\n"
        "  -o, --output DIR   write into DIR (default: the output folder of Kalvio's\n"
        "                     settings, created when missing)\n"
        "      --next-to-source  write each output next to its source\n"
        "  -n, --dry-run      show what would be written; write nothing\n"
        "      --keep-dates   give outputs the source's file dates\n"
        "      --keep-camera-data  keep the source's EXIF (camera, lens, exposure, date,\n"
        "                     location) in outputs, upright, with an sRGB profile\n"
        "      --remove-location  leave the location out of the kept camera data (alone,\n"
        "                     it changes nothing: outputs carry no metadata by default)\n"
        "      --json         one JSON object per line for each file, then a summary\n"
        "  -q, --quiet        only failures and the summary\n"
        "  -v, --verbose      one line per file, also on a terminal\n"
        "  -h, --help         show this text\n"
        "      --version      show the version\n"
        "\n"
        "Exit status: 0 when every file succeeded, 1 when some failed, 2 for bad usage.\n");
}

CliAction parseCliArguments(const QStringList& arguments, CliOptions& options, QString& error)
{
    bool onlyOperands = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (onlyOperands || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
            options.inputs << a;
        } else if (a == QLatin1String("--")) {
            onlyOperands = true;
        } else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            return CliAction::Help;
        } else if (a == QLatin1String("--version")) {
            return CliAction::Version;
        } else if (a == QLatin1String("-o") || a == QLatin1String("--output")) {
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
                error = QStringLiteral("%1 needs a folder").arg(a);
                return CliAction::BadUsage;
            }
            options.outputFolder = arguments[++i];
        } else if (a.startsWith(QLatin1String("--output="))) {
            options.outputFolder = a.mid(9);
            if (options.outputFolder->isEmpty()) {
                error = QStringLiteral("--output needs a folder");
                return CliAction::BadUsage;
            }
        } else if (a == QLatin1String("--next-to-source")) {
            options.outputFolder = QString(QLatin1String(""));
        } else if (a == QLatin1String("-n") || a == QLatin1String("--dry-run")) {
            options.dryRun = true;
        } else if (a == QLatin1String("--json")) {
            options.json = true;
        } else if (a == QLatin1String("-q") || a == QLatin1String("--quiet")) {
            options.quiet = true;
        } else if (a == QLatin1String("-v") || a == QLatin1String("--verbose")) {
            options.verbose = true;
        } else if (a == QLatin1String("--keep-dates")) {
            options.keepDates = true;
        } else if (a == QLatin1String("--keep-camera-data")) {
            options.keepCameraData = true;
        } else if (a == QLatin1String("--remove-location")) {
            options.removeLocation = true;
        } else {
            error = QStringLiteral("unknown option %1").arg(a);
            return CliAction::BadUsage;
        }
    }
    if (options.inputs.isEmpty()) {
        error = QStringLiteral("no FILE or FOLDER given");
        return CliAction::BadUsage;
    }
    return CliAction::Run;
}

} // namespace kalvio
