// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliOptions.h"

#include <gtest/gtest.h>

using namespace kalvio;

TEST(CliOptions, ParsesWhatItShould)
{
    struct Case {
        QStringList args;
        CliAction action;
        std::optional<QString> output;
        QStringList inputs;
    };
    const QString empty = QLatin1String("");
    const std::vector<Case> cases = {
        {{"a.jpg"}, CliAction::Run, std::nullopt, {"a.jpg"}},
        {{"-o", "out", "a.jpg", "dir"}, CliAction::Run, QString("out"), {"a.jpg", "dir"}},
        {{"--output=out", "a.jpg"}, CliAction::Run, QString("out"), {"a.jpg"}},
        {{"--next-to-source", "a.jpg"}, CliAction::Run, empty, {"a.jpg"}},
        {{"--", "-weird.jpg"}, CliAction::Run, std::nullopt, {"-weird.jpg"}},
        {{"--help", "a.jpg"}, CliAction::Help, std::nullopt, {}},
        {{"--version"}, CliAction::Version, std::nullopt, {}},
        {{}, CliAction::BadUsage, std::nullopt, {}},
        {{"-o"}, CliAction::BadUsage, std::nullopt, {}},
        {{"-o", "", "a.jpg"}, CliAction::BadUsage, std::nullopt, {}},
        {{"--frobnicate", "a.jpg"}, CliAction::BadUsage, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        CliOptions options;
        QString error;
        const CliAction action = parseCliArguments(c.args, options, error);
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(action, c.action) << what;
        if (action == CliAction::Run) {
            EXPECT_EQ(options.outputFolder, c.output) << what;
            EXPECT_EQ(options.inputs, c.inputs) << what;
        }
        EXPECT_EQ(action == CliAction::BadUsage, !error.isEmpty()) << what;
    }
    CliOptions flags;
    QString error;
    EXPECT_FALSE(flags.keepCameraData || flags.removeLocation) << "pixels only by default";
    parseCliArguments({"-n", "--json", "-q", "-v", "--keep-dates", "--keep-camera-data",
                       "--remove-location", "x"},
                      flags, error);
    EXPECT_TRUE(flags.dryRun && flags.json && flags.quiet && flags.verbose && flags.keepDates &&
                flags.keepCameraData && flags.removeLocation);
    // Alone, "--remove-location" is accepted: outputs then carry no location anyway.
    CliOptions alone;
    EXPECT_EQ(parseCliArguments({"--remove-location", "x"}, alone, error), CliAction::Run);
    EXPECT_TRUE(alone.removeLocation && !alone.keepCameraData);
}
