// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line tool as a user runs it: a separate process, its exit code,
// its standard output and error, and what it leaves on disk.
#include "imageio/IccProfile.h"
#include "platform/FilePath.h"
#include "support/BadInputs.h"
#include "support/ExifFixture.h"
#include "support/FolderListing.h"
#include "support/FolderSnapshot.h"
#include "support/TestPhotos.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

using namespace kalvio;

namespace fs = std::filesystem;
using kalvio::test::TempDir;

namespace
{

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ToolRun runTool(const QStringList& args, const TempDir& home, const QString& language = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!language.isEmpty()) {
        env.insert(QStringLiteral("LANG"), language);
        env.remove(QStringLiteral("LC_ALL"));
        env.remove(QStringLiteral("LC_MESSAGES"));
        env.remove(QStringLiteral("LANGUAGE"));
    }
    // Settings of the tool come from a home of its own, never the user's.
    env.insert(QStringLiteral("HOME"), QString::fromStdString(home.str()));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(home.file("config")));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(KALVIO_OPTIMIZE_EXE), args);
    process.waitForFinished(120000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

QList<QJsonObject> jsonLines(const QString& text)
{
    QList<QJsonObject> objects;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        objects << QJsonDocument::fromJson(line.toUtf8()).object();
    }
    return objects;
}

QStringList listing(const std::string& dir)
{
    return QDir(QString::fromStdString(dir)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

TEST(KalvioOptimize, UsageAndVersion)
{
    TempDir home;
    const ToolRun help = runTool({QStringLiteral("--help")}, home);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: kalvio-optimize")));
    // The help follows the user's language; a bad call's usage, which scripts
    // meet, and the reports stay English.
    const ToolRun german = runTool({QStringLiteral("--help")}, home, QStringLiteral("de_DE.UTF-8"));
    EXPECT_TRUE(german.out.startsWith(QStringLiteral("Aufruf: kalvio-optimize")))
        << german.out.left(80).toStdString();
    EXPECT_TRUE(german.out.contains(QStringLiteral("255 Nits")));
    EXPECT_TRUE(runTool({QStringLiteral("--nope")}, home, QStringLiteral("de_DE.UTF-8"))
                    .err.contains(QStringLiteral("Usage:")));
    EXPECT_EQ(runTool({QStringLiteral("--version")}, home).exitCode, 0);
    for (const QStringList& bad :
         {QStringList{}, QStringList{QStringLiteral("--nope"), QStringLiteral("x")},
          QStringList{QStringLiteral("-o")}}) {
        const ToolRun run = runTool(bad, home);
        EXPECT_EQ(run.exitCode, 2) << bad.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("Usage:")));
    }
}

TEST(KalvioOptimize, JsonReportsEveryFileAndFailsForTheBadOne)
{
    KALVIO_REQUIRE_PHOTOS();
    TempDir home;
    TempDir work;
    fs::create_directories(work.path() / "in" / "sub");
    fs::copy_file(kalvio::test::photo("nikon_d750_small.jpg"), work.path() / "in" / "photo.jpg");
    QImage flat(16, 16, QImage::Format_RGB32);
    flat.fill(Qt::darkGreen);
    ASSERT_TRUE(flat.save(QString::fromStdString(work.file("in/sub/flat.png"))));
    QFile bad(QString::fromStdString(work.file("in/sub/bad.jpg")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("no picture here");
    bad.close();
    // Not photos of the walk: hidden files and earlier outputs.
    fs::copy_file(work.file("in/photo.jpg"), work.path() / "in" / ".hidden.jpg");
    fs::copy_file(work.file("in/photo.jpg"), work.path() / "in" / "old_optimized.jpg");

    const ToolRun run =
        runTool({QStringLiteral("--json"), QStringLiteral("-o"),
                 QString::fromStdString(work.file("out")), QString::fromStdString(work.file("in"))},
                home);
    EXPECT_EQ(run.exitCode, 1);
    const QList<QJsonObject> lines = jsonLines(run.out);
    ASSERT_EQ(lines.size(), 4) << run.out.toStdString();
    QMap<QString, QJsonObject> byName;
    for (int i = 0; i < 3; ++i) {
        byName.insert(QFileInfo(lines[i][QStringLiteral("source")].toString()).fileName(),
                      lines[i]);
    }
    EXPECT_EQ(byName[QStringLiteral("photo.jpg")][QStringLiteral("status")].toString(),
              QStringLiteral("optimized"));
    EXPECT_LT(byName[QStringLiteral("photo.jpg")][QStringLiteral("bytesAfter")].toInteger(),
              byName[QStringLiteral("photo.jpg")][QStringLiteral("bytesBefore")].toInteger());
    EXPECT_EQ(byName[QStringLiteral("flat.png")][QStringLiteral("status")].toString(),
              QStringLiteral("kept"));
    EXPECT_EQ(byName[QStringLiteral("bad.jpg")][QStringLiteral("status")].toString(),
              QStringLiteral("failed"));
    EXPECT_FALSE(byName[QStringLiteral("bad.jpg")][QStringLiteral("error")].toString().isEmpty());
    EXPECT_TRUE(run.err.contains(QStringLiteral("bad.jpg")));
    const QJsonObject summary = lines[3];
    EXPECT_TRUE(summary[QStringLiteral("summary")].toBool());
    EXPECT_EQ(summary[QStringLiteral("files")].toInt(), 3);
    EXPECT_EQ(summary[QStringLiteral("failures")].toInt(), 1);
    EXPECT_EQ(listing(work.file("out")), (QStringList{QStringLiteral("flat_optimized.png"),
                                                      QStringLiteral("photo_optimized.jpg")}));
    // The kept PNG is a byte-for-byte copy.
    QFile kept(QString::fromStdString(work.file("out/flat_optimized.png")));
    QFile source(QString::fromStdString(work.file("in/sub/flat.png")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly) && source.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), source.readAll());
}

// The engine reports a file it could not write on standard output; with
// --json that stream must still hold nothing but JSON lines, and the
// engine's line shows only with --verbose, on standard error.
// A reader that goes away (kalvio-optimize ... | head -c 10) makes a run that
// failed to report: status 1, as documented, not the end by SIGPIPE.
TEST(KalvioOptimize, AClosedReportPipeEndsWithStatusOne)
{
    KALVIO_REQUIRE_PHOTOS();
    TempDir home;
    TempDir work;
    QStringList args{QStringLiteral("--json"), QStringLiteral("-o"),
                     QString::fromStdString(work.file("out"))};
    for (int i = 0; i < 3; ++i) {
        const std::string copy = work.file("p" + std::to_string(i) + ".jpg");
        fs::copy_file(kalvio::test::photo("orientation_1.jpg"), copy);
        args << QString::fromStdString(copy);
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QString::fromStdString(home.str()));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(home.file("config")));
    process.setProcessEnvironment(env);
    // The reader ends before the tool has written anything; the shell hands
    // on the tool's own status (128 + 13 when SIGPIPE ended it).
    process.start(QStringLiteral("bash"),
                  QStringList{QStringLiteral("-c"),
                              QStringLiteral("\"$@\" | true; exit ${PIPESTATUS[0]}"),
                              QStringLiteral("bash"), QStringLiteral(KALVIO_OPTIMIZE_EXE)} +
                      args);
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 1) << "141 is the end by SIGPIPE";
    EXPECT_TRUE(QString::fromUtf8(process.readAllStandardError())
                    .contains(QStringLiteral("the report cannot be written")));
}

// A folder walked again with its outputs in it (next to the sources, or the
// output folder inside the walked one) does not take its own kept copies for
// photos: each run adds one output of the source (never replacing one), so
// three runs leave 1, 2, 3 outputs, not 1, 3, 7; and the skip is said.
TEST(KalvioOptimize, WalksPassOverEarlierOutputsOfAnyKind)
{
    TempDir home;
    TempDir work;
    fs::create_directories(work.path() / "album");
    QImage flat(16, 16, QImage::Format_RGB32);
    flat.fill(Qt::darkGreen);
    ASSERT_TRUE(flat.save(QString::fromStdString(work.file("album/flat.png"))));
    for (int run = 1; run <= 3; ++run) {
        const ToolRun result = runTool(
            {QStringLiteral("--next-to-source"), QString::fromStdString(work.file("album"))}, home);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(listing(work.file("album")).size(), 1 + run) << "after run " << run;
        if (run > 1) {
            EXPECT_TRUE(result.err.contains(QStringLiteral("flat_optimized.png: skipped, an "
                                                           "earlier output of Kalvio")))
                << result.err.toStdString();
        }
    }
}

TEST(KalvioOptimize, JsonOutputStaysJsonWhenTheEngineComplains)
{
    KALVIO_REQUIRE_PHOTOS();
    TempDir home;
    TempDir work;
    fs::copy_file(kalvio::test::photo("nikon_d750_small.jpg"), work.path() / "photo.jpg");
    // A folder that takes no new files, whoever runs the test.
    for (const bool verbose : {false, true}) {
        QStringList args{QStringLiteral("--json"), QStringLiteral("-o"), QStringLiteral("/proc"),
                         QString::fromStdString(work.file("photo.jpg"))};
        if (verbose) {
            args.prepend(QStringLiteral("-v"));
        }
        const ToolRun run = runTool(args, home);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err.contains(QStringLiteral("failed to write /proc/photo_optimized.jpg")),
                  verbose)
            << run.err.toStdString();
        for (const QString& line : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QJsonParseError parse;
            QJsonDocument::fromJson(line.toUtf8(), &parse);
            EXPECT_EQ(parse.error, QJsonParseError::NoError) << line.toStdString();
        }
        EXPECT_EQ(jsonLines(run.out).size(), 2) << run.out.toStdString();
    }
}

TEST(KalvioOptimize, DryRunWritesNothing)
{
    KALVIO_REQUIRE_PHOTOS();
    TempDir home;
    TempDir work;
    fs::copy_file(kalvio::test::photo("orientation_5.jpg"), work.path() / "a.jpg");
    const ToolRun run = runTool({QStringLiteral("-n"), QStringLiteral("--next-to-source"),
                                 QString::fromStdString(work.file("a.jpg"))},
                                home);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QString::fromStdString(work.file("a_optimized.jpg"))));
    EXPECT_EQ(listing(work.str()), QStringList{QStringLiteral("a.jpg")});

    const ToolRun elsewhere = runTool({QStringLiteral("--dry-run"), QStringLiteral("-o"),
                                       QString::fromStdString(work.file("new")),
                                       QString::fromStdString(work.file("a.jpg"))},
                                      home);
    EXPECT_EQ(elsewhere.exitCode, 0);
    EXPECT_FALSE(fs::exists(work.path() / "new"));
}

TEST(KalvioOptimize, MissingInputAndBadOutputFolderFail)
{
    KALVIO_REQUIRE_PHOTOS();
    TempDir home;
    TempDir work;
    const ToolRun missing = runTool(
        {QStringLiteral("--next-to-source"), QString::fromStdString(work.file("nothing.jpg"))},
        home);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("nothing.jpg")));

    QFile file(QString::fromStdString(work.file("plain")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A file named as the output folder stops the run before any photo is
    // decoded, as bad usage, and says what is wrong.
    const ToolRun badFolder = runTool(
        {QStringLiteral("-q"), QStringLiteral("-o"), QString::fromStdString(work.file("plain")),
         QString::fromStdString(kalvio::test::photo("orientation_1.jpg"))},
        home);
    EXPECT_EQ(badFolder.exitCode, 2);
    EXPECT_EQ(badFolder.err, QStringLiteral("kalvio-optimize: %1: this is a file, not a folder; "
                                            "name a folder to write into\n")
                                 .arg(QString::fromStdString(work.file("plain"))));
    EXPECT_TRUE(badFolder.out.isEmpty());
}

// Every broken, hostile or oddly named input ends as its own line: a JPEG
// for the pictures, a clear error for the rest, and nothing written anywhere
// but the output folder, where only whole JPEGs appear.
TEST(KalvioOptimize, HostileInputsEachEndAsAResultOrAClearError)
{
    TempDir tmp;
    const fs::path in = tmp.path() / "in";
    const fs::path out = tmp.path() / "out";
    fs::create_directories(out);
    ASSERT_TRUE(kalvio::test::makeBadInputs(in));
    const auto before = kalvio::test::snapshotFolder(in);
    TempDir home;

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QString::fromStdString(home.str()));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(home.file("config")));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(KALVIO_OPTIMIZE_EXE),
                  {QStringLiteral("--json"), QStringLiteral("-o"), QString::fromStdString(out),
                   QString::fromStdString(in)});
    ASSERT_TRUE(process.waitForFinished(300000)) << "the tool hung";
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit) << "the tool crashed";
    EXPECT_EQ(process.exitCode(), 1);
    const QString err = QString::fromUtf8(process.readAllStandardError());

    std::map<std::string, QJsonObject> results;
    for (const QJsonObject& line : jsonLines(QString::fromUtf8(process.readAllStandardOutput()))) {
        if (!line.contains(QStringLiteral("summary"))) {
            results[fs::path(line[QStringLiteral("source")].toString().toStdString())
                        .filename()
                        .string()] = line;
        }
    }
    for (const kalvio::test::BadInput& input : kalvio::test::badInputs()) {
        SCOPED_TRACE(input.name);
        ASSERT_TRUE(results.count(input.name)) << "no result line";
        const QJsonObject& r = results[input.name];
        const QString status = r[QStringLiteral("status")].toString();
        const QString error = r[QStringLiteral("error")].toString();
        switch (input.outcome) {
        case kalvio::test::Outcome::Optimized: {
            EXPECT_TRUE(status == QStringLiteral("optimized") || status == QStringLiteral("kept"))
                << status.toStdString() << ": " << error.toStdString();
            const fs::path output(r[QStringLiteral("output")].toString().toStdString());
            EXPECT_EQ(output.parent_path(), out);
            break;
        }
        case kalvio::test::Outcome::Fails:
            EXPECT_EQ(status, QStringLiteral("failed"));
            EXPECT_FALSE(error.isEmpty());
            EXPECT_FALSE(r[QStringLiteral("incomplete")].toBool());
            break;
        case kalvio::test::Outcome::Incomplete:
            EXPECT_EQ(status, QStringLiteral("failed"));
            EXPECT_TRUE(error.contains(QStringLiteral("is incomplete"))) << error.toStdString();
            EXPECT_TRUE(r[QStringLiteral("incomplete")].toBool());
            break;
        case kalvio::test::Outcome::TooLarge:
            EXPECT_EQ(status, QStringLiteral("failed"));
            EXPECT_TRUE(error.contains(QStringLiteral("megapixels Kalvio decodes")))
                << error.toStdString();
            break;
        }
    }
    // Names are bytes: one that is not UTF-8 is read and written like any other.
    EXPECT_FALSE(err.contains(QStringLiteral("UTF-8"))) << err.toStdString();

    EXPECT_EQ(kalvio::test::snapshotFolder(in), before) << "an input was changed";
    EXPECT_EQ(kalvio::test::listFolder(tmp.path()), (std::vector<std::string>{"in", "out"}));
    // Only the outputs reported are there; the JPEGs are whole (a kept
    // output is a copy of its source).
    // The report shows names as text (bytes that are not UTF-8 as \xNN):
    // each is matched with the file that has it.
    std::map<std::string, fs::path> written;
    for (const fs::directory_entry& entry : fs::directory_iterator(out)) {
        written[kalvio::readableFileName(QByteArray::fromStdString(entry.path().native()))
                    .toStdString()] = entry.path();
    }
    std::vector<std::string> reported;
    for (const auto& [name, r] : results) {
        const QString output = r[QStringLiteral("output")].toString();
        if (output.isEmpty()) {
            continue;
        }
        ASSERT_TRUE(written.count(output.toStdString())) << output.toStdString();
        const fs::path path = written.at(output.toStdString());
        reported.push_back(path.filename().string());
        if (r[QStringLiteral("status")].toString() == QStringLiteral("optimized")) {
            SCOPED_TRACE(path.string());
            const std::string bytes = kalvio::test::readFile(path);
            ASSERT_GE(bytes.size(), 4u);
            EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8");
            EXPECT_EQ(bytes.substr(bytes.size() - 2), "\xFF\xD9") << "not a whole JPEG";
        }
    }
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(kalvio::test::listFolder(out), reported);
}

namespace
{

QString s(const std::string& text)
{
    return QString::fromStdString(text);
}

// The one file line of a --json run.
QJsonObject fileLine(const ToolRun& run)
{
    const QList<QJsonObject> lines = jsonLines(run.out);
    EXPECT_EQ(lines.size(), 2) << run.out.toStdString() << run.err.toStdString();
    return lines.value(0);
}

// `jpeg` with `bytes` more in comment segments right after its SOI, which no
// decoder reads: the same picture and metadata in a larger file.
void padJpeg(const std::string& jpeg, size_t bytes)
{
    std::string data = kalvio::test::readFile(jpeg);
    std::string comments;
    while (bytes > 0) {
        ASSERT_GE(bytes, 4u) << "a segment needs 4 bytes of its own";
        const size_t segment = std::min<size_t>(bytes, 60000);
        const size_t length = segment - 2; // the length field counts itself
        comments += std::string("\xFF\xFE", 2) + char(length >> 8) + char(length & 0xFF) +
                    std::string(segment - 4, 'c');
        bytes -= segment;
    }
    data.insert(2, comments);
    QFile file(s(jpeg));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data.data(), qint64(data.size()));
}

} // namespace

TEST(KalvioOptimize, CameraDataOptionsReachTheOutputs)
{
    KALVIO_REQUIRE_PHOTOS();
    TempDir home;
    TempDir work;
    const std::string source = work.file("iceland.jpg");
    fs::copy_file(kalvio::test::photo("nikon_d800e_display_p3.jpg"), source);
    kalvio::test::writeExif(source, {{"Exif.Image.Orientation", "6"}});
    struct Case {
        QStringList options;
        bool camera;
        bool location;
    };
    const std::vector<Case> cases = {
        {{}, false, false},
        {{"--remove-location"}, false, false},
        {{"--keep-camera-data"}, true, true},
        {{"--remove-location", "--keep-camera-data"}, true, false},
    };
    std::string pixelsOnly;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const std::string out = work.file("out" + std::to_string(i));
        const ToolRun run =
            runTool(QStringList{"--json", "-o", s(out)} + c.options + QStringList{s(source)}, home);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QJsonObject line = fileLine(run);
        ASSERT_EQ(line[QStringLiteral("status")].toString(), QStringLiteral("optimized"));
        const std::string output = line[QStringLiteral("output")].toString().toStdString();
        const auto exif = kalvio::test::readExif(output);
        EXPECT_EQ(!kalvio::test::withPrefix(exif, "Exif.GPSInfo.").empty(), c.location);
        if (!c.camera) {
            EXPECT_TRUE(exif.empty());
            const std::string bytes = kalvio::test::readFile(output);
            EXPECT_TRUE(pixelsOnly.empty() || bytes == pixelsOnly) << "the same file both times";
            pixelsOnly = bytes;
            continue;
        }
        EXPECT_EQ(exif.at("Exif.Image.Model"), "NIKON D800E");
        EXPECT_EQ(exif.at("Exif.Image.Orientation"), "1");
        EXPECT_EQ(exif.at("Exif.Photo.PixelXDimension"), "400");
        EXPECT_EQ(exif.at("Exif.Photo.PixelYDimension"), "600");
        auto image = Exiv2::ImageFactory::open(output);
        image->readMetadata();
        ASSERT_TRUE(image->iccProfileDefined());
        const Exiv2::DataBuf* icc = image->iccProfile();
        const kalvio::IccProfile profile(
            QByteArray(reinterpret_cast<const char*>(icc->pData_), int(icc->size_)));
        EXPECT_TRUE(profile.description().contains(QStringLiteral("sRGB")));
    }
}

// What decides between the JPEG and a copy of the source is the size of the
// file as written, camera data included: a source whose size lies between the
// JPEG with and without it is kept only when the data is kept, and then
// without its location when that is left out.
TEST(KalvioOptimize, TheJpegIsComparedWithTheSourceCameraDataIncluded)
{
    TempDir home;
    TempDir work;
    const std::string source = work.file("low.jpg");
    const QImage noise = kalvio::test::detailedPicture(160, 120);
    ASSERT_TRUE(noise.save(s(source), "JPG", 30));
    kalvio::test::writeExif(source, {{"Exif.Image.Make", "Kestrel"},
                                     {"Exif.Image.Model", "Kestrel K7"},
                                     {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                                     {"Exif.GPSInfo.GPSLatitude", "48/1 51/1 2358/100"}});
    const std::string original = kalvio::test::readFile(source);
    const std::vector<QStringList> choices = {
        {}, {"--keep-camera-data"}, {"--keep-camera-data", "--remove-location"}};

    // The sizes of the JPEGs, measured on a copy large enough to beat them.
    const std::string large = work.file("large.jpg");
    fs::copy_file(source, large);
    padJpeg(large, 400000);
    std::vector<qint64> sizes;
    for (const QStringList& options : choices) {
        const QString out = s(work.file("measure" + std::to_string(sizes.size())));
        const QJsonObject line =
            fileLine(runTool(QStringList{"--json", "-o", out, s(large)} + options, home));
        ASSERT_EQ(line[QStringLiteral("status")].toString(), QStringLiteral("optimized"));
        sizes.push_back(line[QStringLiteral("bytesAfter")].toInteger());
    }
    const qint64 smallerWithData = std::min(sizes[1], sizes[2]);
    ASSERT_GT(smallerWithData, sizes[0] + 500) << "the camera data and the profile take room";
    const size_t between = size_t(sizes[0] + smallerWithData) / 2;
    ASSERT_LT(original.size() + 4, between) << "the source must start smaller than the JPEGs";
    padJpeg(source, between - original.size());
    ASSERT_EQ(fs::file_size(source), between);

    std::vector<QJsonObject> lines;
    for (const QStringList& options : choices) {
        const QString out = s(work.file("out" + std::to_string(lines.size())));
        lines.push_back(
            fileLine(runTool(QStringList{"--json", "-o", out, s(source)} + options, home)));
    }
    EXPECT_EQ(lines[0][QStringLiteral("status")].toString(), QStringLiteral("optimized"));
    EXPECT_EQ(lines[0][QStringLiteral("bytesAfter")].toInteger(), sizes[0]);
    EXPECT_EQ(lines[1][QStringLiteral("status")].toString(), QStringLiteral("kept"));
    EXPECT_EQ(kalvio::test::readFile(lines[1][QStringLiteral("output")].toString().toStdString()),
              kalvio::test::readFile(source));
    EXPECT_EQ(lines[2][QStringLiteral("status")].toString(), QStringLiteral("kept"));
    const std::string withoutPlace = lines[2][QStringLiteral("output")].toString().toStdString();
    EXPECT_LT(fs::file_size(withoutPlace), between);
    EXPECT_EQ(lines[2][QStringLiteral("bytesAfter")].toInteger(),
              qint64(fs::file_size(withoutPlace)));
    const auto exif = kalvio::test::readExif(withoutPlace);
    EXPECT_TRUE(kalvio::test::withPrefix(exif, "Exif.GPSInfo.").empty());
    EXPECT_EQ(exif.at("Exif.Image.Model"), "Kestrel K7");
}

namespace
{

// The tool started by a shell script in `folder`, as "$TOOL": for names that
// are bytes rather than text, redirections and a changed environment.
ToolRun runScript(const QString& script, const TempDir& home, const fs::path& folder)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QString::fromStdString(home.str()));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(home.file("config")));
    env.insert(QStringLiteral("TOOL"), QStringLiteral(KALVIO_OPTIMIZE_EXE));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QString::fromStdString(folder.string()));
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "the tool did not finish: " << script.toStdString();
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

// Every input named or met in a walk ends as its own JSON object with its
// reason, those the tool cannot even open included, and nothing waits on a
// pipe named like a photo.
TEST(KalvioOptimize, EveryInputGetsItsLineAndObject)
{
    KALVIO_REQUIRE_PHOTOS();
    TempDir home;
    TempDir work;
    fs::create_directories(work.path() / "walk");
    fs::copy_file(kalvio::test::photo("orientation_1.jpg"), work.path() / "walk" / "p.jpg");
    fs::copy_file(kalvio::test::photo("orientation_1.jpg"), work.path() / "caf\xe9.jpg");
    ASSERT_EQ(::mkfifo(work.file("pipe.jpg").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(work.file("walk/pipe2.jpg").c_str(), 0600), 0);

    const ToolRun run = runScript(
        QStringLiteral("exec \"$TOOL\" --json -o out missing.jpg \"$(printf 'caf\\351.jpg')\" "
                       "\"$(printf 'gone\\351.jpg')\" pipe.jpg walk"),
        home, work.path());
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    const QList<QJsonObject> lines = jsonLines(run.out);
    ASSERT_EQ(lines.size(), 7) << run.out.toStdString();
    QMap<QString, QJsonObject> bySource;
    for (const QJsonObject& line : lines.mid(0, 6)) {
        bySource.insert(line[QStringLiteral("source")].toString(), line);
    }
    struct Case {
        const char* source;
        const char* status;
        const char* error; // a part of it
    };
    const Case cases[] = {
        {"missing.jpg", "failed", "No such file or directory"},
        {"caf\\xe9.jpg", "optimized", ""},
        {"gone\\xe9.jpg", "failed", "No such file or directory"},
        {"pipe.jpg", "failed", "this is a pipe (FIFO), not an image file"},
        {"walk/pipe2.jpg", "failed", "this is a pipe (FIFO), not an image file"},
        {"walk/p.jpg", "optimized", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ASSERT_TRUE(bySource.contains(QString::fromUtf8(c.source))) << run.out.toStdString();
        const QJsonObject& line = bySource[QString::fromUtf8(c.source)];
        EXPECT_EQ(line[QStringLiteral("status")].toString(), QString::fromUtf8(c.status));
        EXPECT_TRUE(line[QStringLiteral("error")].toString().contains(QString::fromUtf8(c.error)))
            << line[QStringLiteral("error")].toString().toStdString();
    }
    EXPECT_EQ(lines[6][QStringLiteral("files")].toInt(), 6);
    EXPECT_EQ(lines[6][QStringLiteral("failures")].toInt(), 4);
    // A name that is not UTF-8 is a photo like any other; its output's name
    // keeps the source's bytes.
    EXPECT_EQ(bySource[QStringLiteral("caf\\xe9.jpg")][QStringLiteral("output")].toString(),
              QStringLiteral("out/caf\\xe9_optimized.jpg"));
    EXPECT_GT(fs::file_size(work.path() / "out" / "caf\xe9_optimized.jpg"), 0u);
}

// What makes a run pointless is refused before any photo is decoded, with exit
// status 2 and nothing written; a report that cannot be written fails the run.
TEST(KalvioOptimize, RefusesAtOnceWhatCannotWork)
{
    KALVIO_REQUIRE_PHOTOS();
    TempDir home;
    TempDir work;
    fs::copy_file(kalvio::test::photo("orientation_1.jpg"), work.path() / "a.jpg");
    struct Case {
        const char* script;
        int exitCode;
        const char* error; // a part of standard error
    };
    const Case cases[] = {
        {"exec env -u HOME \"$TOOL\" a.jpg", 2, "HOME is not set"},
        {"exec \"$TOOL\" --json -o out a.jpg > /dev/full", 1, "the report cannot be written"},
        {"exec \"$TOOL\" -o out a.jpg > /dev/full", 1, "the report cannot be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const ToolRun run = runScript(QString::fromUtf8(c.script), home, work.path());
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.error))) << run.err.toStdString();
        if (c.exitCode == 2) {
            EXPECT_EQ(listing(work.str()), QStringList{QStringLiteral("a.jpg")});
            EXPECT_FALSE(fs::exists(home.path() / "Pictures"));
        }
        fs::remove_all(work.path() / "out");
    }
}

// A dry run names each output as the run then does, and claims no saving.
TEST(KalvioOptimize, DryRunNamesWhatTheRunWrites)
{
    KALVIO_REQUIRE_PHOTOS();
    TempDir home;
    TempDir work;
    for (const char* name : {"a.jpg", "a.JPG", "a.png"}) {
        fs::copy_file(kalvio::test::photo("orientation_1.jpg"), work.path() / name);
    }
    const QStringList inputs{QString::fromStdString(work.file("a.jpg")),
                             QString::fromStdString(work.file("a.JPG")),
                             QString::fromStdString(work.file("a.png"))};
    auto outputs = [](const ToolRun& run) {
        QStringList names;
        for (const QJsonObject& line : jsonLines(run.out)) {
            if (!line[QStringLiteral("summary")].toBool()) {
                names << QFileInfo(line[QStringLiteral("output")].toString()).fileName();
            }
        }
        return names;
    };
    const ToolRun plan = runTool(QStringList{QStringLiteral("-n"), QStringLiteral("--json"),
                                             QStringLiteral("--next-to-source")} +
                                     inputs,
                                 home);
    EXPECT_EQ(plan.exitCode, 0) << plan.err.toStdString();
    const QList<QJsonObject> lines = jsonLines(plan.out);
    ASSERT_EQ(lines.size(), 4);
    for (const QJsonObject& line : lines) {
        EXPECT_TRUE(line[QStringLiteral("saving")].isNull()) << "a dry run knows no saving";
        EXPECT_TRUE(line[QStringLiteral("bytesAfter")].isNull());
    }
    const ToolRun text = runTool(
        QStringList{QStringLiteral("-n"), QStringLiteral("--next-to-source")} + inputs, home);
    EXPECT_FALSE(text.out.contains(QStringLiteral("saved"))) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains(QStringLiteral("dry run: nothing written")));

    const ToolRun real = runTool(
        QStringList{QStringLiteral("--json"), QStringLiteral("--next-to-source")} + inputs, home);
    EXPECT_EQ(real.exitCode, 0) << real.err.toStdString();
    EXPECT_EQ(outputs(plan), outputs(real));
    EXPECT_EQ(outputs(plan),
              (QStringList{QStringLiteral("a_optimized.jpg"), QStringLiteral("a_optimized1.jpg"),
                           QStringLiteral("a_optimized2.jpg")}));
}

// A source that is no JPEG may be kept as it is, under its own extension: the
// plan names that too, and the run writes one of the two names it gave.
TEST(KalvioOptimize, DryRunNamesAKeptCopyOfAPngToo)
{
    TempDir home;
    TempDir work;
    QImage flat(16, 16, QImage::Format_RGB32);
    flat.fill(Qt::darkGreen);
    const QString png = QString::fromStdString(work.file("flat.png"));
    ASSERT_TRUE(flat.save(png));
    const ToolRun plan = runTool(
        {QStringLiteral("-n"), QStringLiteral("--json"), QStringLiteral("--next-to-source"), png},
        home);
    ASSERT_EQ(plan.exitCode, 0) << plan.err.toStdString();
    const QJsonObject planned = jsonLines(plan.out).value(0);
    EXPECT_EQ(QFileInfo(planned[QStringLiteral("output")].toString()).fileName(),
              QStringLiteral("flat_optimized.jpg"));
    EXPECT_EQ(QFileInfo(planned[QStringLiteral("outputIfKept")].toString()).fileName(),
              QStringLiteral("flat_optimized.png"));
    const ToolRun text =
        runTool({QStringLiteral("-n"), QStringLiteral("--next-to-source"), png}, home);
    EXPECT_TRUE(text.out.contains(QStringLiteral("instead if the JPEG is not smaller")))
        << text.out.toStdString();

    const ToolRun real =
        runTool({QStringLiteral("--json"), QStringLiteral("--next-to-source"), png}, home);
    ASSERT_EQ(real.exitCode, 0) << real.err.toStdString();
    const QJsonObject done = jsonLines(real.out).value(0);
    EXPECT_EQ(done[QStringLiteral("status")].toString(), QStringLiteral("kept"));
    EXPECT_EQ(done[QStringLiteral("output")].toString(),
              planned[QStringLiteral("outputIfKept")].toString());
}

// What is logged for the system stays off the tool's standard error unless
// --verbose asks for it; a successful quiet run says nothing there.
TEST(KalvioOptimize, SystemDiagnosticsShowOnlyWhenVerbose)
{
    KALVIO_REQUIRE_PHOTOS();
    const QString cmyk = QString::fromStdString(kalvio::test::photo("cmyk_canon_300d.jpg"));
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose);
        TempDir home; // no settings yet: the defaults are set and logged
        QStringList args{QStringLiteral("-q"), cmyk};
        if (verbose) {
            args.prepend(QStringLiteral("-v"));
        }
        const ToolRun run = runTool(args, home);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        for (const char* line :
             {"Default preferencese set", "CMYK ColorSpaceModel is not supported, only RGB"}) {
            EXPECT_EQ(run.err.contains(QString::fromUtf8(line)), verbose) << line << "\n"
                                                                          << run.err.toStdString();
        }
        if (!verbose) {
            EXPECT_FALSE(run.err.contains(QStringLiteral("Kalvio["))) << run.err.toStdString();
        }
    }
}
