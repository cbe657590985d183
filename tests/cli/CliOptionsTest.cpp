// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliOptions.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace kalvio;

namespace
{

// argv as a program gets it: the program's name, then the arguments' bytes.
CliAction parse(const std::vector<std::string>& args, CliOptions& options, QString& error)
{
    // These strings own the bytes that argv points into, so they must outlive the call. All
    // arguments are inserted before the first pointer is taken, because a later insertion could
    // move the strings and leave the pointers dangling.
    std::vector<std::string> storage{"kalvio-optimize"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Iterates by non-const reference: the pointers must go to the stored strings, not to a loop
    // copy, and only a non-const string's data() gives the char* that argv needs.
    for (std::string& arg : storage) {
        argv.push_back(arg.data());
    }
    // As in main(), argv ends with a null pointer that argc does not count: for {"-o", "out"} argc
    // is 3 and argv holds 4 entries.
    argv.push_back(nullptr);
    return parseCliArguments(static_cast<int>(storage.size()), argv.data(), options, error);
}

} // namespace

// Each table row is parsed into fresh options; after the table, flags, bundled short options and
// defaults are checked by hand because they need other fields than the rows carry.
TEST(CliOptions, ParsesWhatItShould)
{
    struct Case {
        std::vector<std::string> args;
        CliAction action;
        // Three states: no value when no output option was given, an empty path for
        // --next-to-source, and otherwise the named folder. An empty folder name is refused as bad
        // usage, so it cannot be mistaken for --next-to-source.
        std::optional<std::filesystem::path> output;
        std::vector<std::filesystem::path> inputs;
    };
    const std::filesystem::path empty;
    const std::vector<Case> cases = {
        {{"a.jpg"}, CliAction::Run, std::nullopt, {"a.jpg"}},
        {{"-o", "out", "a.jpg", "dir"},
         CliAction::Run,
         std::filesystem::path("out"),
         {"a.jpg", "dir"}},
        {{"a.jpg", "-o", "out"}, CliAction::Run, std::filesystem::path("out"), {"a.jpg"}},
        {{"-oout", "a.jpg"}, CliAction::Run, std::filesystem::path("out"), {"a.jpg"}},
        {{"--output=out", "a.jpg"}, CliAction::Run, std::filesystem::path("out"), {"a.jpg"}},
        {{"--output", "out", "a.jpg"}, CliAction::Run, std::filesystem::path("out"), {"a.jpg"}},
        {{"--next-to-source", "a.jpg"}, CliAction::Run, empty, {"a.jpg"}},
        {{"--", "-weird.jpg"}, CliAction::Run, std::nullopt, {"-weird.jpg"}},
        {{"-"}, CliAction::Run, std::nullopt, {"-"}},
        // Names are the bytes given, text or not.
        {{"-o", "out\xff", "caf\xe9.jpg"},
         CliAction::Run,
         std::filesystem::path("out\xff"),
         {"caf\xe9.jpg"}},
        {{"--help", "a.jpg"}, CliAction::Help, std::nullopt, {}},
        {{"-h"}, CliAction::Help, std::nullopt, {}},
        {{"--version"}, CliAction::Version, std::nullopt, {}},
        {{}, CliAction::BadUsage, std::nullopt, {}},
        {{"-o"}, CliAction::BadUsage, std::nullopt, {}},
        {{"-o", "", "a.jpg"}, CliAction::BadUsage, std::nullopt, {}},
        {{"--output=", "a.jpg"}, CliAction::BadUsage, std::nullopt, {}},
        {{"--frobnicate", "a.jpg"}, CliAction::BadUsage, std::nullopt, {}},
        {{"-x", "a.jpg"}, CliAction::BadUsage, std::nullopt, {}},
        {{"--keep", "a.jpg"}, CliAction::BadUsage, std::nullopt, {}}, // two options start so
    };
    for (const Case& c : cases) {
        // New for each row, so a folder or input from the row before cannot make this one pass.
        CliOptions options;
        QString error;
        const CliAction action = parse(c.args, options, error);
        std::string what;
        for (const std::string& arg : c.args) {
            what += arg + ' ';
        }
        EXPECT_EQ(action, c.action) << what;
        // Output and inputs count only when there is something to run. In the other rows they are
        // placeholders: "--help a.jpg" lists no inputs, and none are compared.
        if (action == CliAction::Run) {
            EXPECT_EQ(options.outputFolder, c.output) << what;
            EXPECT_EQ(options.inputs, c.inputs) << what;
        }
        // Comparing the two truth values checks both directions: bad usage must come with a
        // message, and run, help and version must leave the message empty.
        EXPECT_EQ(action == CliAction::BadUsage, !error.isEmpty()) << what << error.toStdString();
    }
    CliOptions flags;
    QString error;
    // Read before anything is parsed, so these two checks see the defaults of CliOptions itself.
    EXPECT_FALSE(flags.keepCameraData || flags.removeLocation) << "pixels only by default";
    EXPECT_FALSE(flags.animationsAsStills) << "animations are kept by default";
    parse({"-n", "--json", "-q", "-v", "--keep-dates", "--keep-camera-data", "--remove-location",
           "--first-frame", "x"},
          flags, error);
    EXPECT_TRUE(flags.dryRun && flags.json && flags.quiet && flags.verbose && flags.keepDates &&
                flags.keepCameraData && flags.removeLocation && flags.animationsAsStills);
    // Short options bundle as in any getopt tool.
    CliOptions bundled;
    // "-qvn" has to act like "-q -v -n", with "x" left over as the input.
    EXPECT_EQ(parse({"-qvn", "x"}, bundled, error), CliAction::Run);
    EXPECT_TRUE(bundled.quiet && bundled.verbose && bundled.dryRun);
    CliOptions unknown;
    parse({"-qz", "x"}, unknown, error);
    // The message names the one letter that is unknown, not the whole bundle "-qz"; the q before
    // it is a valid option.
    EXPECT_EQ(error, QStringLiteral("unknown option -z"));
    // Alone, "--remove-location" is accepted: outputs then carry no location anyway.
    CliOptions alone;
    EXPECT_EQ(parse({"--remove-location", "x"}, alone, error), CliAction::Run);
    EXPECT_TRUE(alone.removeLocation && !alone.keepCameraData);
}

// Both 0.3 and 6 are accepted while 0.29 and 7 are refused, so the lower bound is inclusive and
// the upper one lies at 6 or above but below 7. "nan" has its own row because a NaN compares false
// with any bound, and a plain "too small or too large" test would let it through.
TEST(CliOptions, TheLookIsADistanceInItsRange)
{
    struct Case {
        std::vector<std::string> args;
        CliAction action;
        std::optional<double> target;
    };
    const Case cases[] = {
        {{"x"}, CliAction::Run, std::nullopt}, // the block filter unless asked
        {{"--same-look", "x"}, CliAction::Run, 1.0},
        {{"--target-look", "0.8", "x"}, CliAction::Run, 0.8},
        {{"--target-look=2.5", "x"}, CliAction::Run, 2.5},
        {{"x", "--target-look", "6"}, CliAction::Run, 6.0},
        {{"--target-look", "0.3", "x"}, CliAction::Run, 0.3},
        {{"--target-look", "0.29", "x"}, CliAction::BadUsage, std::nullopt},
        {{"--target-look", "7", "x"}, CliAction::BadUsage, std::nullopt},
        {{"--target-look", "nan", "x"}, CliAction::BadUsage, std::nullopt},
        {{"--target-look", "1,5", "x"}, CliAction::BadUsage, std::nullopt},
        {{"--target-look", "x"}, CliAction::BadUsage, std::nullopt}, // "x" is no distance
        {{"x", "--target-look"}, CliAction::BadUsage, std::nullopt},
    };
    for (const Case& c : cases) {
        CliOptions options;
        QString error;
        std::string what;
        for (const std::string& arg : c.args) {
            what += arg + ' ';
        }
        EXPECT_EQ(parse(c.args, options, error), c.action) << what;
        if (c.action == CliAction::Run) {
            // Exact comparison works here because the text "0.8" and the literal 0.8 stand for the
            // same nearest double. Without a look option the value must be absent, not zero.
            EXPECT_EQ(options.targetLook, c.target) << what;
        } else {
            // A refusal has to name the option at fault, whether its value is missing, malformed
            // or out of range.
            EXPECT_TRUE(error.contains(QStringLiteral("--target-look"))) << error.toStdString();
        }
    }
}

// K, M and G count in powers of 1000, KiB and MiB in powers of 1024: "2MB" is 2'000'000, but
// "2MiB" is 2 x 1024 x 1024 = 2'097'152. Case and a space before the unit do not matter. A plain
// "999" is well formed and still refused, as is zero.
TEST(CliOptions, ByteCountsAsPeopleWriteThem)
{
    // No value means the text is refused, which keeps a refusal distinct from any number of bytes.
    const std::pair<const char*, std::optional<qint64>> cases[] = {
        {"500K", 500'000},     {"500 KB", 500'000},   {"500kb", 500'000},    {"1.5M", 1'500'000},
        {"2MB", 2'000'000},    {"2MiB", 2'097'152},   {"64KiB", 65'536},     {"250000", 250'000},
        {"1G", 1'000'000'000}, {"999", std::nullopt}, {"0K", std::nullopt},  {"", std::nullopt},
        {"K", std::nullopt},   {"5X", std::nullopt},  {"-5K", std::nullopt}, {"5 iB", std::nullopt},
    };
    for (const auto& [text, bytes] : cases) {
        EXPECT_EQ(parseByteCount(QString::fromLatin1(text)), bytes) << text;
    }
}

// The encodings and sizes: each is what it says, and choices that would
// break one another's promise (lossless with any change of pixels, a byte
// limit with a fixed look) are refused rather than one quietly winning.
TEST(CliOptions, EncodingChoicesAndTheirConflicts)
{
    // Zero in maxBytes, maxEdge and maxMegapixels means that no such limit was given; the look
    // uses an empty optional for that.
    struct Case {
        std::vector<std::string> args;
        CliAction action;
        bool lossless;
        qint64 maxBytes;
        int maxEdge;
        double maxMegapixels;
        std::optional<double> look;
    };
    const auto none = std::optional<double>();
    // Builds a row that must be refused. The values after BadUsage only fill the struct, since the
    // loop moves on before comparing them.
    const auto bad = [&none](std::vector<std::string> args) {
        return Case{std::move(args), CliAction::BadUsage, false, 0, 0, 0, none};
    };
    // A size limit and a byte limit may be combined, and a look may go with a size limit. The
    // refused rows pair --lossless with each of the three, and a byte limit with a look.
    const Case cases[] = {
        {{"--lossless", "a.jpg"}, CliAction::Run, true, 0, 0, 0, none},
        {{"--max-bytes", "500K", "a.jpg"}, CliAction::Run, false, 500'000, 0, 0, none},
        {{"--max-bytes=2MiB", "a.jpg"}, CliAction::Run, false, 2'097'152, 0, 0, none},
        {{"--max-size", "2560", "a.jpg"}, CliAction::Run, false, 0, 2560, 0, none},
        {{"--max-megapixels", "12.5", "a.jpg"}, CliAction::Run, false, 0, 0, 12.5, none},
        {{"--max-size", "1920", "--max-bytes", "300K", "a.jpg"},
         CliAction::Run,
         false,
         300'000,
         1920,
         0,
         none},
        {{"--smaller-look", "--max-size", "1280", "a.jpg"}, CliAction::Run, false, 0, 1280, 0, 1.6},
        bad({"--lossless", "--max-size", "1280", "a.jpg"}),
        bad({"--lossless", "--same-look", "a.jpg"}),
        bad({"--lossless", "--max-bytes", "1M", "a.jpg"}),
        bad({"--max-bytes", "1M", "--target-look", "2", "a.jpg"}),
        bad({"--max-bytes", "lots", "a.jpg"}),
        bad({"--max-bytes"}),
        bad({"--max-size", "0", "a.jpg"}),
        bad({"--max-size", "12px", "a.jpg"}),
        bad({"--max-megapixels", "-1", "a.jpg"}),
    };
    for (const Case& c : cases) {
        std::string what;
        for (const std::string& arg : c.args) {
            what += arg + " ";
        }
        CliOptions options;
        QString error;
        // Ends the test at the first wrong action, since the option checks below make sense only
        // if the action is the expected one.
        ASSERT_EQ(parse(c.args, options, error), c.action) << what << error.toStdString();
        if (c.action == CliAction::BadUsage) {
            EXPECT_FALSE(error.isEmpty()) << what;
            continue;
        }
        EXPECT_EQ(options.lossless, c.lossless) << what;
        EXPECT_EQ(options.maxBytes, c.maxBytes) << what;
        EXPECT_EQ(options.maxEdge, c.maxEdge) << what;
        EXPECT_DOUBLE_EQ(options.maxMegapixels, c.maxMegapixels) << what;
        // Also shows that size and byte limits set no look of their own; among the accepted rows
        // only --smaller-look does, with 1.6.
        EXPECT_EQ(options.targetLook, c.look) << what;
    }
}
