// SPDX-License-Identifier: GPL-3.0-or-later
// Command-line arguments of kalvio-optimize.
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <filesystem>
#include <optional>
#include <vector>

namespace kalvio
{

// Names are bytes as given: a name need not be text in any encoding.
struct CliOptions {
    std::vector<std::filesystem::path> inputs; // as the command line gives them: bytes
    // Unset: the application's output folder setting. Empty: next to each source.
    std::optional<std::filesystem::path> outputFolder;
    bool dryRun = false;
    bool json = false;
    bool quiet = false;
    bool verbose = false;
    bool keepDates = false;
    bool animationsAsStills = false;
    bool keepCameraData = false;
    // Accepted alone, where it changes nothing: outputs without camera data
    // carry no location either.
    bool removeLocation = false;
    // "Same look, smallest file" at this look (butteraugli 3-norm); unset:
    // the block filter at quality 75.
    std::optional<double> targetLook;
    // No pixel changed (JPEG sources rewritten, the rest kept as they are).
    bool lossless = false;
    // Outputs of at most this many bytes; 0: no limit.
    qint64 maxBytes = 0;
    // Pictures no larger than this; 0: no limit.
    int maxEdge = 0;
    double maxMegapixels = 0;
};

// A number of bytes as people write it: "500000", "500K", "500 KB", "1.5M",
// "2MiB" (K and M count in thousands, KiB and MiB in 1024s). Nothing for
// anything else or a value under 1 KB.
std::optional<qint64> parseByteCount(const QString& text);

enum class CliAction { Run, Help, Version, BadUsage };

// Parses argv (argv[0] the program) the way getopt_long does: bundled short
// options (-qv), options after operands, "--" before operands that start
// with "-". On BadUsage `error` says why. Not reentrant (getopt's state).
CliAction parseCliArguments(int argc, char** argv, CliOptions& options, QString& error);

QString cliUsage();

} // namespace kalvio
