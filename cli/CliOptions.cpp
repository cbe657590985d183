// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliOptions.h"

#include "engine/LookTarget.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <getopt.h>

namespace kalvio
{

// Turns the command line of kalvio-optimize into a CliOptions and the action to take, and holds
// the help text. parseCliArguments() lets getopt_long walk argv and stores each value as its
// option comes up, so of two options that set the same field the later one holds. Checks that need
// the whole command line follow the loop: help and version first, then contradictions, then the
// operands. Sizes for --max-bytes go through parseByteCount(). A refused argument returns at once
// and leaves the values stored before it in place, so the options are complete only when the
// action is Run.
QString cliUsage()
{
    // The English text is also the key for translations, so any edit here leaves an existing
    // translation unmatched until it is updated. Only the distance of --smaller-look is filled in
    // from its constant; the other numbers, such as the range 0.3 to 6, are plain text and do not
    // follow the engine's constants.
    return QCoreApplication::translate(
               "kalvio::CliOptions",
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
               "  -n, --dry-run      show the names a run would write; write nothing\n"
               "      --keep-dates   give outputs the source's file dates\n"
               "      --keep-camera-data  keep the source's EXIF (camera, lens, exposure, date,\n"
               "                     location) in outputs, upright, with an sRGB profile\n"
               "      --remove-location  leave the location out of the kept camera data (alone,\n"
               "                     it changes nothing: outputs carry no metadata by default)\n"
               "      --same-look    instead of filtering, write for each photo the smallest JPEG\n"
               "                     that looks the same: butteraugli distance at most 1.0\n"
               "      --target-look D  the same with the distance D (0.3 to 6; lower is\n"
               "                     closer to the source and larger)\n"
               "      --smaller-look  smaller still, and still close to the source: distance %1\n"
               "                     (distances are butteraugli 3-norms for a 255-nit display)\n"
               "      --lossless     change no pixel: a JPEG's own data is rewritten smaller\n"
               "                     (progressive, optimized, turned upright where its size\n"
               "                     allows); any other photo is kept as it is\n"
               "      --max-bytes SIZE  every output at most SIZE (500K, 2M, 1.5MB; K and M are\n"
               "                     thousands, KiB and MiB 1024s): the closest look that fits,\n"
               "                     the picture made smaller when even the coarsest does not\n"
               "      --max-size PIXELS  make pictures larger than PIXELS on their longer side\n"
               "                     that size (1280, 1920, 2560, 3840, ...); never enlarges\n"
               "      --max-megapixels MP  make pictures of more than MP million pixels that\n"
               "                     size; never enlarges\n"
               "      --first-frame  write an animation (GIF, WebP, PNG) as a JPEG of its first\n"
               "                     frame; without it, an animation is kept as it is\n"
               "      --json         one JSON object per line for each file, then a summary\n"
               "  -q, --quiet        only failures and the summary\n"
               "  -v, --verbose      one line per file, also on a terminal, and diagnostics\n"
               "  -h, --help         show this text\n"
               "      --version      show the version\n"
               "\n"
               "Exit status: 0 when every file succeeded, 1 when some failed, 2 for bad usage\n"
               "or an output folder that cannot be used.\n")
        .arg(engine::kCloseTargetLook);
}

std::optional<qint64> parseByteCount(const QString& text)
{
    // Anchored at both ends, so a sign, an exponent or a decimal comma makes the whole text
    // invalid instead of being cut off: "-5M", "1e6" and "1,5M" all fail to match.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*([0-9]+(?:\\.[0-9]+)?)\\s*([kKmMgG]?)(i?)[bB]?\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const double number = match.captured(1).toDouble();
    const bool binary = !match.captured(3).isEmpty();
    if (binary && match.captured(2).isEmpty()) {
        return std::nullopt; // "iB" alone means nothing
    }
    const double unit = binary ? 1024.0 : 1000.0;
    const QString prefix = match.captured(2).toUpper();
    // The prefix was upper-cased above, so "k" and "K" count alike. No prefix means plain bytes,
    // as in "500000" or "500000B".
    const double bytes = number * (prefix == QLatin1String("K")   ? unit
                                   : prefix == QLatin1String("M") ? unit * unit
                                   : prefix == QLatin1String("G") ? unit * unit * unit
                                                                  : 1.0);
    // The limits apply to the product, not to the number typed: "0.5K" is 500 bytes and refused,
    // "1000G" is exactly 1e12 and still accepted. Keeping zero out matters to the caller, where 0
    // in maxBytes means no limit. The upper limit also keeps the conversion to qint64 below in
    // range.
    if (!(bytes >= 1000) || bytes > 1e12) {
        return std::nullopt;
    }
    // Drops a fraction of a byte: "1.0015K" is 1001.5 and gives 1001.
    return qint64(bytes);
}

// Nothing here resets `options`, and inputs are appended to it, so the caller passes a fresh
// struct for each parse. getopt_long may reorder the pointers in argv while it runs.
CliAction parseCliArguments(int argc, char** argv, CliOptions& options, QString& error)
{
    // Options without a short form start at 256, above every character code. That keeps them apart
    // from 'o', 'n' and the like in the switch, and lets the error branch tell a short option from
    // a long one by its value.
    enum LongOnly {
        NextToSource = 256,
        Json,
        KeepDates,
        KeepCameraData,
        RemoveLocation,
        SameLook,
        TargetLook,
        FirstFrame,
        SmallerLook,
        Lossless,
        MaxBytes,
        MaxSize,
        MaxMegapixels,
        Version,
    };
    static const option longOptions[] = {
        {"output", required_argument, nullptr, 'o'},
        {"next-to-source", no_argument, nullptr, NextToSource},
        {"dry-run", no_argument, nullptr, 'n'},
        {"json", no_argument, nullptr, Json},
        {"quiet", no_argument, nullptr, 'q'},
        {"verbose", no_argument, nullptr, 'v'},
        {"keep-dates", no_argument, nullptr, KeepDates},
        {"keep-camera-data", no_argument, nullptr, KeepCameraData},
        {"remove-location", no_argument, nullptr, RemoveLocation},
        {"same-look", no_argument, nullptr, SameLook},
        {"target-look", required_argument, nullptr, TargetLook},
        {"first-frame", no_argument, nullptr, FirstFrame},
        {"smaller-look", no_argument, nullptr, SmallerLook},
        {"lossless", no_argument, nullptr, Lossless},
        {"max-bytes", required_argument, nullptr, MaxBytes},
        {"max-size", required_argument, nullptr, MaxSize},
        {"max-megapixels", required_argument, nullptr, MaxMegapixels},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, Version},
        {nullptr, 0, nullptr, 0},
    };
    // 0 starts getopt afresh, also for a second parse in one process.
    optind = 0;
    // Keeps getopt from printing its own messages; the caller gets the reason through `error`
    // instead.
    opterr = 0;
    bool help = false;
    bool version = false;
    for (;;) {
        // The leading colon makes a missing argument come back as ':' rather than '?', so it gets
        // its own message below. Long names may be shortened while they stay unambiguous:
        // "--first" works, "--max" does not. A new option can therefore make a short form that
        // worked before ambiguous.
        const int c = ::getopt_long(argc, argv, ":o:nqvh", longOptions, nullptr);
        if (c == -1) {
            break;
        }
        switch (c) {
        case 'o':
            // An empty path in outputFolder stands for "next to each source", so an empty
            // argument, as from an unset shell variable, would silently choose that instead of a
            // folder.
            if (optarg[0] == '\0') {
                error = QStringLiteral("-o/--output needs a folder");
                return CliAction::BadUsage;
            }
            options.outputFolder = std::filesystem::path(optarg);
            break;
        case NextToSource:
            // Set but empty, which is different from unset: unset means the folder from the
            // application's settings. Whichever of this and -o comes last holds.
            options.outputFolder = std::filesystem::path();
            break;
        case 'n':
            options.dryRun = true;
            break;
        case Json:
            options.json = true;
            break;
        case 'q':
            options.quiet = true;
            break;
        case 'v':
            options.verbose = true;
            break;
        case KeepDates:
            options.keepDates = true;
            break;
        case FirstFrame:
            options.animationsAsStills = true;
            break;
        case KeepCameraData:
            options.keepCameraData = true;
            break;
        case RemoveLocation:
            options.removeLocation = true;
            break;
        case SameLook:
            // The three look options share this one field, so the last one given decides the
            // distance.
            options.targetLook = engine::kDefaultTargetLook;
            break;
        case TargetLook: {
            bool ok = false;
            const double target = QByteArray(optarg).toDouble(&ok);
            // Written as a negated range so that "nan", which parses as a number, is refused too:
            // every comparison with it is false. The limits in the message come from the same
            // constants as the check.
            if (!ok || !(target >= engine::kMinTargetLook && target <= engine::kMaxTargetLook)) {
                error = QStringLiteral("--target-look needs a distance from %1 to %2, not \"%3\"")
                            .arg(engine::kMinTargetLook)
                            .arg(engine::kMaxTargetLook)
                            .arg(QString::fromLocal8Bit(optarg));
                return CliAction::BadUsage;
            }
            options.targetLook = target;
            break;
        }
        case SmallerLook:
            options.targetLook = engine::kCloseTargetLook;
            break;
        case Lossless:
            options.lossless = true;
            break;
        case MaxBytes: {
            const std::optional<qint64> bytes = parseByteCount(QString::fromLocal8Bit(optarg));
            if (!bytes) {
                error = QStringLiteral("--max-bytes needs a size of at least 1K (500K, 2M), not "
                                       "\"%1\"")
                            .arg(QString::fromLocal8Bit(optarg));
                return CliAction::BadUsage;
            }
            options.maxBytes = *bytes;
            break;
        }
        case MaxSize: {
            bool ok = false;
            const int edge = QByteArray(optarg).toInt(&ok);
            // Whole pixels only: "1280.5" and "1280px" fail the conversion. Zero is out of range,
            // so a 0 in maxEdge can only mean that no limit was given.
            if (!ok || edge < 16 || edge > 65535) {
                error = QStringLiteral("--max-size needs a number of pixels from 16 to 65535, "
                                       "not \"%1\"")
                            .arg(QString::fromLocal8Bit(optarg));
                return CliAction::BadUsage;
            }
            options.maxEdge = edge;
            break;
        }
        case MaxMegapixels: {
            bool ok = false;
            const double megapixels = QByteArray(optarg).toDouble(&ok);
            // The negated range refuses "nan" here as well, and the lower limit keeps 0 free to
            // mean no limit.
            if (!ok || !(megapixels >= 0.01 && megapixels <= 10000)) {
                error = QStringLiteral("--max-megapixels needs a number from 0.01 to 10000, not "
                                       "\"%1\"")
                            .arg(QString::fromLocal8Bit(optarg));
                return CliAction::BadUsage;
            }
            options.maxMegapixels = megapixels;
            break;
        }
        case 'h':
            help = true;
            break;
        case Version:
            version = true;
            break;
        case ':':
            // optopt holds the value of the option whose argument is missing. The last text is for
            // -o, the one remaining option that takes an argument; another option with an argument
            // needs its own case here, or it would be reported as -o.
            error = optopt == TargetLook ? QStringLiteral("--target-look needs a distance")
                    : optopt == MaxBytes ? QStringLiteral("--max-bytes needs a size")
                    : optopt == MaxSize  ? QStringLiteral("--max-size needs a number of pixels")
                    : optopt == MaxMegapixels ? QStringLiteral("--max-megapixels needs a number")
                                              : QStringLiteral("-o/--output needs a folder");
            return CliAction::BadUsage;
        default:
            // A short option names itself in optopt; a long one is the
            // argument just passed.
            error = optopt > 0 && optopt < 256
                        ? QStringLiteral("unknown option -%1").arg(QChar(optopt))
                        : QStringLiteral("unknown option %1")
                              .arg(QString::fromLocal8Bit(argv[std::max(1, optind - 1)]));
            return CliAction::BadUsage;
        }
    }
    // Checked after the loop, so "-h --bogus" is still bad usage, while "--help" needs no file and
    // ignores contradictions between options. Help goes before the version when both are given.
    if (help) {
        return CliAction::Help;
    }
    if (version) {
        return CliAction::Version;
    }
    // Choices that contradict each other are refused rather than one quietly
    // winning: a lossless run that changed pixels would break its promise.
    if (options.lossless &&
        (options.targetLook || options.maxBytes || options.maxEdge || options.maxMegapixels)) {
        error = QStringLiteral("--lossless changes no pixel: it cannot be combined with a look, "
                               "--max-bytes, --max-size or --max-megapixels");
        return CliAction::BadUsage;
    }
    // Relies on 0 and unset both reading as "not given". A limit on the picture's size may go with
    // --max-bytes: "--max-bytes 2M --max-size 1920" passes.
    if (options.maxBytes && options.targetLook) {
        error = QStringLiteral("--max-bytes chooses the look itself: it cannot be combined with "
                               "--same-look, --smaller-look or --target-look");
        return CliAction::BadUsage;
    }
    // By now getopt has moved the operands behind the options: "a.jpg -q b.jpg" has become "-q
    // a.jpg b.jpg" with optind at 2, so both names are found. The paths are built straight from
    // the argument bytes, with no conversion through QString.
    for (int i = optind; i < argc; ++i) {
        options.inputs.emplace_back(argv[i]);
    }
    // Only the number of inputs is checked here; whether they exist is not.
    if (options.inputs.empty()) {
        error = QStringLiteral("no FILE or FOLDER given");
        return CliAction::BadUsage;
    }
    return CliAction::Run;
}

} // namespace kalvio
