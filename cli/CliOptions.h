// SPDX-License-Identifier: GPL-3.0-or-later
// Command-line arguments of kalvio-optimize.
#pragma once

#include <QList>
#include <QString>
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
};

enum class CliAction { Run, Help, Version, BadUsage };

// Parses argv (argv[0] the program) the way getopt_long does: bundled short
// options (-qv), options after operands, "--" before operands that start
// with "-". On BadUsage `error` says why. Not reentrant (getopt's state).
CliAction parseCliArguments(int argc, char** argv, CliOptions& options, QString& error);

QString cliUsage();

} // namespace kalvio
