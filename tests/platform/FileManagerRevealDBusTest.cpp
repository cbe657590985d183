// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileManagerRevealDBus.h"
#include "PrivateBus.h"
#include "fakes/FileManagerRevealFake.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace kalvio;

using kalvio::test::PrivateBus;

namespace
{

// Checks that revealing files passes them to a file manager over D-Bus, and that their folder is
// opened through a callback when no such service answers. The fake below is exported on a private
// bus and records the URIs it is sent, while a lambda collects the folders the fallback opens.
// Both arrive through this thread's event loop, so the tests wait with QTest before they look at
// either. The last test covers the in-memory fake.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList mUris;

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        Q_UNUSED(startupId);
        mUris = uris;
    }
};

// Both files share one folder, so the fallback tests expect a single URL, /out/Kalvio, and not one
// per file.
const PathList kPaths{"/out/Kalvio/a_optimized.jpg", "/out/Kalvio/b_optimized.jpg"};

} // namespace

TEST(FileManagerRevealDBus, WithNoBusTheFolderIsOpened)
{
    const QString name = QStringLiteral("kalvio-test-reveal-nobus");
    QList<QUrl> opened;
    // Nothing listens at this address, so the connection is never established and opening the
    // folder is the only way left.
    FileManagerRevealDBus reveal(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/kalvio-bus"), name),
        [&opened](const QUrl& folder) { opened << folder; });
    reveal.reveal(kPaths);
    EXPECT_TRUE(opened.isEmpty()); // handed to the main thread, not done in the call
    EXPECT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 5000));
    QDBusConnection::disconnectFromBus(name);
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/out/Kalvio"))});
}

TEST(FileManagerRevealDBus, WithNoFileManagerServiceTheFolderIsOpened)
{
    PrivateBus bus;
    KALVIO_REQUIRE_PRIVATE_BUS(bus);
    QList<QUrl> opened;
    FileManagerRevealDBus reveal(bus.connect(QStringLiteral("kalvio-test-reveal-nofm")),
                                 [&opened](const QUrl& folder) { opened << folder; });
    reveal.reveal(kPaths);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 5000));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/out/Kalvio"))});
}

TEST(FileManagerRevealDBus, AFileManagerGetsTheItems)
{
    PrivateBus bus;
    KALVIO_REQUIRE_PRIVATE_BUS(bus);
    FakeFileManager manager;
    QDBusConnection server = bus.connect(QStringLiteral("kalvio-test-fm"));
    ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                      QDBusConnection::ExportAllSlots));
    // The name is claimed after the object is exported, so a caller that finds the service also
    // finds its object.
    ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    QList<QUrl> opened;
    FileManagerRevealDBus reveal(bus.connect(QStringLiteral("kalvio-test-fm-client")),
                                 [&opened](const QUrl& folder) { opened << folder; });
    reveal.reveal(kPaths);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !manager.mUris.isEmpty(); }, 5000));
    EXPECT_EQ(manager.mUris, QStringList({QStringLiteral("file:///out/Kalvio/a_optimized.jpg"),
                                          QStringLiteral("file:///out/Kalvio/b_optimized.jpg")}));
    // A fallback would run later from the event loop, so it gets time to show up before the list
    // is checked to be empty.
    QTest::qWait(100);
    EXPECT_TRUE(opened.isEmpty());
}

TEST(FileManagerRevealDBus, NothingToRevealDoesNothing)
{
    QList<QUrl> opened;
    // No connection was opened under this name, so this is a disconnected one; even then an empty
    // list must not lead to the fallback.
    FileManagerRevealDBus reveal(QDBusConnection(QStringLiteral("kalvio-test-none")),
                                 [&opened](const QUrl& folder) { opened << folder; });
    reveal.reveal({});
    // Relative names and empty paths name no file.
    reveal.reveal({"Error! 2", "-", ""});
    QTest::qWait(50);
    EXPECT_TRUE(opened.isEmpty());
}

TEST(FileManagerRevealFake, KeepsTheReveals)
{
    FileManagerRevealFake fake;
    fake.reveal(kPaths);
    const QList<QStringList> expected{{QStringLiteral("/out/Kalvio/a_optimized.jpg"),
                                       QStringLiteral("/out/Kalvio/b_optimized.jpg")}};
    EXPECT_EQ(fake.reveals(), expected);
}

#include "FileManagerRevealDBusTest.moc"
