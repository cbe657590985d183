// The command-line tool as a user runs it: a separate process, its exit code,
// its standard output and error, and what it leaves on disk.
#include "TestPhotos.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using kalvio::test::TempDir;

namespace
{

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ToolRun runTool(const QStringList& args, const TempDir& home)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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
    EXPECT_EQ(listing(work.file("out")), (QStringList{QStringLiteral("flat_optimized.jpg"),
                                                      QStringLiteral("photo_optimized.jpg")}));
    // The kept PNG is a byte-for-byte copy.
    QFile kept(QString::fromStdString(work.file("out/flat_optimized.jpg")));
    QFile source(QString::fromStdString(work.file("in/sub/flat.png")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly) && source.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), source.readAll());
}

// The engine reports a name it could not take on standard output; with
// --json that stream must still hold nothing but JSON lines.
TEST(KalvioOptimize, JsonOutputStaysJsonWhenTheEngineComplains)
{
    KALVIO_REQUIRE_PHOTOS();
    TempDir home;
    TempDir work;
    fs::create_directories(work.path() / "out" / "photo_optimized.jpg"); // a folder in the way
    fs::copy_file(kalvio::test::photo("nikon_d750_small.jpg"), work.path() / "photo.jpg");
    const ToolRun run = runTool({QStringLiteral("--json"), QStringLiteral("-o"),
                                 QString::fromStdString(work.file("out")),
                                 QString::fromStdString(work.file("photo.jpg"))},
                                home);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("failed to write"))) << run.err.toStdString();
    for (const QString& line : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QJsonParseError parse;
        QJsonDocument::fromJson(line.toUtf8(), &parse);
        EXPECT_EQ(parse.error, QJsonParseError::NoError) << line.toStdString();
    }
    EXPECT_EQ(jsonLines(run.out).size(), 2) << run.out.toStdString();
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
    const ToolRun badFolder = runTool(
        {QStringLiteral("-q"), QStringLiteral("-o"), QString::fromStdString(work.file("plain")),
         QString::fromStdString(kalvio::test::photo("orientation_1.jpg"))},
        home);
    EXPECT_EQ(badFolder.exitCode, 1);
    EXPECT_TRUE(badFolder.err.contains(QStringLiteral("Error: Bad Export Path!")));
}
