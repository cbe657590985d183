// SPDX-License-Identifier: GPL-3.0-or-later
// The single-instance socket lives only where nobody else can listen first.
#include "app/SingleInstance.h"
#include "support/TestPhotos.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using kalvio::SingleInstance;
using kalvio::test::TempDir;

namespace
{

QString q(const std::string& path)
{
    return QString::fromStdString(path);
}

QString makeFolder(const TempDir& tmp, const std::string& name, mode_t mode)
{
    const std::string path = tmp.file(name);
    EXPECT_EQ(::mkdir(path.c_str(), mode), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return q(path);
}

} // namespace

// The runtime folder when it is the user's own and closed to others; else a
// folder made for the user alone in the shared one; never the shared folder
// itself, a link, a folder others can enter, or another user's folder.
TEST(SingleInstance, TheSocketFolderIsCheckedBeforeUse)
{
    TempDir tmp;
    const QString shared = makeFolder(tmp, "shared", 01777);
    const QString own = shared + QStringLiteral("/kalvio-%1").arg(::geteuid());
    const QString runtime = makeFolder(tmp, "runtime", 0700);
    EXPECT_EQ(SingleInstance::privateFolder(runtime, shared), runtime);

    // No runtime folder (su, cron, ssh): one of our own, made 0700.
    EXPECT_EQ(SingleInstance::privateFolder(QString(), shared), own);
    struct stat st {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // An open runtime folder is passed over, and so is a relative one.
    const QString open = makeFolder(tmp, "open", 0755);
    EXPECT_EQ(SingleInstance::privateFolder(open, shared), own);
    EXPECT_EQ(SingleInstance::privateFolder(QStringLiteral("runtime"), shared), own);

    // What another user could have put there first: a link to a folder of
    // theirs, or an open folder. Then there is no single instance at all.
    ASSERT_TRUE(QDir(own).removeRecursively());
    const QString elsewhere = makeFolder(tmp, "elsewhere", 0700);
    ASSERT_TRUE(QFile::link(elsewhere, own));
    EXPECT_EQ(SingleInstance::privateFolder(QString(), shared), QString());
    ASSERT_TRUE(QFile::remove(own));
    makeFolder(tmp, "shared/kalvio-" + std::to_string(::geteuid()), 0777);
    EXPECT_EQ(SingleInstance::privateFolder(QString(), shared), QString());
    if (::geteuid() == 0) {
        ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0700), 0);
        ASSERT_EQ(::chown(QFile::encodeName(own).constData(), 1, 1), 0);
        EXPECT_EQ(SingleInstance::privateFolder(QString(), shared), QString())
            << "another user's folder";
    }

    // Without a folder, a launch hands nothing over and opens its own window.
    SingleInstance none(QStringLiteral("kalvio-test"), QString());
    EXPECT_TRUE(none.socketPath().isEmpty());
    EXPECT_FALSE(none.listen());
    EXPECT_FALSE(none.handToRunning({"/a.jpg"}));
}

// A second launch's files reach the first through the private folder.
TEST(SingleInstance, ASecondLaunchHandsItsFilesToTheFirst)
{
    TempDir tmp;
    const QString folder = makeFolder(tmp, "runtime", 0700);
    SingleInstance first(QStringLiteral("kalvio-test"), folder);
    ASSERT_TRUE(first.listen());
    kalvio::PathList received;
    bool done = false;
    QObject::connect(&first, &SingleInstance::filesReceived, [&](const kalvio::PathList& paths) {
        received = paths;
        done = true;
    });
    SingleInstance second(QStringLiteral("kalvio-test"), folder);
    EXPECT_EQ(second.socketPath(), first.socketPath());
    // A name that is not UTF-8 arrives with its bytes.
    ASSERT_TRUE(second.handToRunning({"/photos/a b.jpg", "/photos/caf\xe9.jpg"}));
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_EQ(received, kalvio::PathList({"/photos/a b.jpg", "/photos/caf\xe9.jpg"}));
}
