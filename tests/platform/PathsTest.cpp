// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Paths.h"
#include "TempHome.h"
#include "support/TestPhotos.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace kalvio;

using kalvio::test::TempHome;

// Checks how paths are derived from the home folder, the XDG environment variables and a given
// moment, and how missing folders are made. Tests that depend on the environment create a TempHome
// first, since it redirects HOME and the XDG variables and restores them at the end, which also
// undoes the changes a test makes itself. The folder test works on real files in a temporary
// folder.
TEST(Paths, ExpandsOnlyALeadingTilde)
{
    TempHome home;
    const QString h = home.path();
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("~"), h},
        {QStringLiteral("~/"), h + QStringLiteral("/")},
        {QStringLiteral("~/Pictures/Kalvio/"), h + QStringLiteral("/Pictures/Kalvio/")},
        {QStringLiteral("/tmp/~/x"), QStringLiteral("/tmp/~/x")},
        {QStringLiteral("~other/x"), QStringLiteral("~other/x")},
        {QStringLiteral("relative/~"), QStringLiteral("relative/~")},
        {QString(), QString()},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(Paths::expandTilde(input), expected) << input.toStdString();
    }
}

TEST(Paths, HistoryLogLivesInTheXdgStateFolder)
{
    TempHome home;
    EXPECT_EQ(Paths::historyLogPath(), home.logFile());
    // The trailing slash must not show up twice in the result.
    qputenv("XDG_STATE_HOME", "/somewhere/state/");
    EXPECT_EQ(Paths::historyLogPath(),
              QStringLiteral("/somewhere/state/Kalvio/Kalvio History.log"));
}

TEST(Paths, StateFolderFallsBackToDotLocalState)
{
    TempHome home;
    qunsetenv("XDG_STATE_HOME");
    EXPECT_EQ(Paths::stateFolder(), home.path() + QStringLiteral("/.local/state/Kalvio"));
    // The XDG rules ignore a relative value.
    qputenv("XDG_STATE_HOME", "relative/state");
    EXPECT_EQ(Paths::stateFolder(), home.path() + QStringLiteral("/.local/state/Kalvio"));
}

TEST(Paths, ArchiveNameCarriesTheMoment)
{
    const QDateTime moment(QDate(2019, 6, 1), QTime(14, 3, 59));
    EXPECT_EQ(Paths::archivedLogPath(QStringLiteral("/s/Kalvio/Kalvio History.log"), moment),
              QStringLiteral("/s/Kalvio/Kalvio History-2019.06.01 14.03.59.log"));
    // Only a .log ending is taken off before the moment is added; other.txt keeps its own ending
    // and gets .log after the moment.
    EXPECT_EQ(Paths::archivedLogPath(QStringLiteral("/s/other.txt"), moment),
              QStringLiteral("/s/other.txt-2019.06.01 14.03.59.log"));
}

TEST(Paths, MakeFoldersCreatesEveryParentOrSaysWhyNot)
{
    kalvio::test::TempDir tmp;
    const QString base = QString::fromStdString(tmp.str());
    // Opening for writing creates the file, and the temporary QFile closes it at the end of this
    // statement.
    QFile(base + QStringLiteral("/afile")).open(QIODevice::WriteOnly);
    struct Case {
        QString path;
        bool made;
        const char* reason; // the system's text for the failure
    };
    // The cases run in order and share one folder tree: the second finds the folders the first has
    // made, and the third adds d beside b.
    const Case cases[] = {
        {base + QStringLiteral("/a/b/c"), true, ""},
        {base + QStringLiteral("/a/b/c/"), true, ""}, // exists now; a trailing slash is fine
        {base + QStringLiteral("//a//d"), true, ""},
        {base + QStringLiteral("/afile"), false, "File exists"},
        {base + QStringLiteral("/afile/sub"), false, "Not a directory"},
        {QString(), false, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString error;
        EXPECT_EQ(Paths::makeFolders(c.path.toStdString(), &error), c.made);
        // On success the error text must stay empty, which the cases that succeed check with an
        // empty reason.
        EXPECT_EQ(error, QLatin1String(c.reason));
        if (c.made) {
            EXPECT_TRUE(QFileInfo(c.path).isDir());
        }
    }
}
