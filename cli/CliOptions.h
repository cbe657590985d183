// SPDX-License-Identifier: GPL-3.0-or-later
// Command-line arguments of kalvio-optimize.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace kalvio
{

struct CliOptions {
    QStringList inputs;
    // Unset: the application's output folder setting. Empty: next to each source.
    std::optional<QString> outputFolder;
    bool dryRun = false;
    bool json = false;
    bool quiet = false;
    bool verbose = false;
    bool keepDates = false;
    bool keepCameraData = false;
    // Accepted alone, where it changes nothing: outputs without camera data
    // carry no location either.
    bool removeLocation = false;
};

enum class CliAction { Run, Help, Version, BadUsage };

// Parses argv without the program name. On BadUsage `error` says why.
CliAction parseCliArguments(const QStringList& arguments, CliOptions& options, QString& error);

QString cliUsage();

} // namespace kalvio
