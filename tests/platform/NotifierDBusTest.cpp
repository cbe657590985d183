// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/NotifierDBus.h"
#include "PrivateBus.h"
#include "fakes/NotifierFake.h"
#include "fakes/SystemLogCapture.h"

#include <QCoreApplication>
#include <QDBusContext>
#include <QElapsedTimer>
#include <QVariantMap>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace kalvio;

using kalvio::test::PrivateBus;

namespace
{

// Checks that a notice reaches the desktop's notification service over D-Bus, and that it becomes
// one system log line when there is no bus, no service or no reply in time. The fake daemon below
// records what it is sent and can be told to advertise markup or to stay silent. It is served by
// the main thread, so tests that use it post from a second thread through postFromWorker. A
// SystemLogCapture collects the fallback lines.
class FakeNotificationDaemon : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    bool mAnswer = true;
    QStringList mCapabilities{QStringLiteral("body")};
    // Each Notify appends three entries, so the body of the first notice is at index 2 and that of
    // the second at index 5.
    QStringList mReceived;
    QVariantMap mHints;

public slots:
    QStringList GetCapabilities() { return mCapabilities; }

    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expireTimeout)
    {
        Q_UNUSED(replacesId);
        Q_UNUSED(appIcon);
        Q_UNUSED(actions);
        Q_UNUSED(expireTimeout);
        mReceived << appName << summary << body;
        mHints = hints;
        if (!mAnswer) {
            // With a delayed reply QtDBus sends nothing when the slot returns, so the 7 below is
            // dropped and the caller waits until its own timeout. GetCapabilities still answers.
            setDelayedReply(true); // and never reply: a hung daemon
        }
        return 7;
    }
};

// The notice is posted from another thread, as the worker does, while this
// (main) thread serves the fake daemon.
void postFromWorker(Notifier& notifier, const QString& title, const QString& subtitle,
                    const QString& text)
{
    // Written by the worker and polled by the main thread, so it has to be atomic; a plain bool
    // would be a data race.
    std::atomic<bool> done = false;
    std::thread worker([&] {
        notifier.post(title, subtitle, text);
        done = true;
    });
    // The fake's slots run in this thread, so it must keep handling events while the post waits
    // for its answer. Joining right away would leave the call unanswered.
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    worker.join();
}

const QString kTitle = QStringLiteral("Kalvio");
const QString kSubtitle = QStringLiteral("Finished processing 6 files.");
const QString kText = QStringLiteral("\tBatch saved:     0, All time saved: 12 MB");

} // namespace

TEST(Notifier, FallbackLineIsThePartsFormat)
{
    // The %1 inside the subtitle has to survive as text. With chained QString::arg calls the last
    // argument would land in that %1 and not between the quotes.
    EXPECT_EQ(Notifier::fallbackLine(QStringLiteral("Kalvio"), QStringLiteral("sub %1"),
                                     QStringLiteral("text")),
              QStringLiteral("\nTitle: Kalvio\nsub %1\n\"text\""));
}

TEST(NotifierDBus, WithNoBusTheNoticeGoesToTheSystemLog)
{
    SystemLogCapture capture;
    const QString name = QStringLiteral("kalvio-test-nobus");
    NotifierDBus notifier(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/kalvio-bus"), name));
    notifier.post(kTitle, kSubtitle, kText);
    // This connection was not made through PrivateBus, whose destructor disconnects its own names,
    // so the test has to drop it itself.
    QDBusConnection::disconnectFromBus(name);
    EXPECT_EQ(capture.lines(), QStringList{Notifier::fallbackLine(kTitle, kSubtitle, kText)});
}

TEST(NotifierDBus, WithABusButNoDaemonTheCallFailsAtOnceToTheLog)
{
    PrivateBus bus;
    // The macro holds GTEST_SKIP, which returns from the enclosing function, so it has to stand in
    // the test body and not in a helper.
    KALVIO_REQUIRE_PRIVATE_BUS(bus);
    SystemLogCapture capture;
    NotifierDBus notifier(bus.connect(QStringLiteral("kalvio-test-nodaemon")));
    QElapsedTimer timer;
    timer.start();
    // With no fake to serve, the post can block this thread: the bus itself answers that the
    // service is unknown.
    notifier.post(kTitle, kSubtitle, kText);
    EXPECT_LT(timer.elapsed(), NotifierDBus::DefaultTimeoutMs); // ServiceUnknown, not a timeout
    EXPECT_EQ(capture.lines(), QStringList{Notifier::fallbackLine(kTitle, kSubtitle, kText)});
}

TEST(NotifierDBus, ADaemonGetsTheThreeTexts)
{
    PrivateBus bus;
    KALVIO_REQUIRE_PRIVATE_BUS(bus);
    FakeNotificationDaemon daemon;
    QDBusConnection server = bus.connect(QStringLiteral("kalvio-test-daemon"));
    ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &daemon,
                                      QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));

    SystemLogCapture capture;
    NotifierDBus notifier(bus.connect(QStringLiteral("kalvio-test-client")));
    postFromWorker(notifier, kTitle, kSubtitle, kText);
    // The title travels as the application name, the subtitle as the summary and the text as the
    // body.
    EXPECT_EQ(daemon.mReceived, QStringList({kTitle, kSubtitle, kText}));
    EXPECT_EQ(daemon.mHints.value(QStringLiteral("sound-name")),
              QStringLiteral("message-new-instant"));
    EXPECT_TRUE(capture.lines().isEmpty());
}

TEST(NotifierDBus, AnEmptySubtitleLeavesTheTitleAsSummary)
{
    PrivateBus bus;
    KALVIO_REQUIRE_PRIVATE_BUS(bus);
    FakeNotificationDaemon daemon;
    QDBusConnection server = bus.connect(QStringLiteral("kalvio-test-daemon2"));
    server.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &daemon,
                          QDBusConnection::ExportAllSlots);
    ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));
    NotifierDBus notifier(bus.connect(QStringLiteral("kalvio-test-client2")));
    postFromWorker(notifier, kTitle, QString(), kText);
    // The application name is the title as before, and the summary repeats it in place of the
    // missing subtitle.
    EXPECT_EQ(daemon.mReceived, QStringList({kTitle, kTitle, kText}));
}

// Failure texts carry paths; a daemon that reads markup must still show them
// as written, one that does not must get them untouched.
TEST(NotifierDBus, TheBodyIsEscapedOnlyForDaemonsThatReadMarkup)
{
    PrivateBus bus;
    KALVIO_REQUIRE_PRIVATE_BUS(bus);
    const QString text = QStringLiteral("Error! 2 /photos/Tom & Jerry <1>.jpg");
    for (const bool markup : {false, true}) {
        SCOPED_TRACE(markup);
        FakeNotificationDaemon daemon;
        if (markup) {
            daemon.mCapabilities << QStringLiteral("body-markup");
        }
        // Asking connectToBus for a name already in use gives back the existing connection, so
        // each round needs names of its own.
        const QString suffix = markup ? QStringLiteral("m") : QStringLiteral("p");
        QDBusConnection server = bus.connect(QStringLiteral("kalvio-test-daemon-") + suffix);
        server.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &daemon,
                              QDBusConnection::ExportAllSlots);
        ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));
        NotifierDBus notifier(bus.connect(QStringLiteral("kalvio-test-client-") + suffix));
        postFromWorker(notifier, kTitle, kSubtitle, text);
        postFromWorker(notifier, kTitle, kSubtitle, text); // the answer is kept
        // Two notices of three texts each. This is an ASSERT because indices 2 and 5 are read
        // next.
        ASSERT_EQ(daemon.mReceived.size(), 6);
        EXPECT_EQ(daemon.mReceived[2],
                  markup ? QStringLiteral("Error! 2 /photos/Tom &amp; Jerry &lt;1&gt;.jpg") : text);
        EXPECT_EQ(daemon.mReceived[5], daemon.mReceived[2]);
        // The first round's connection stays open until the bus object ends, so without this it
        // would still own the name and the second round could not register it.
        server.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        server.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }
}

TEST(NotifierDBus, AHungDaemonCostsOnlyTheTimeoutThenTheLogLine)
{
    PrivateBus bus;
    KALVIO_REQUIRE_PRIVATE_BUS(bus);
    FakeNotificationDaemon daemon;
    daemon.mAnswer = false;
    QDBusConnection server = bus.connect(QStringLiteral("kalvio-test-hung"));
    server.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &daemon,
                          QDBusConnection::ExportAllSlots);
    ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));

    SystemLogCapture capture;
    // The second argument is the reply timeout, 300 ms here, which keeps the wait for the silent
    // daemon short.
    NotifierDBus notifier(bus.connect(QStringLiteral("kalvio-test-client3")), 300);
    QElapsedTimer timer;
    timer.start();
    postFromWorker(notifier, kTitle, kSubtitle, kText);
    // Qt's own default would be 25 s.
    EXPECT_LT(timer.elapsed(), 10000);
    // The three texts did arrive, so the log line below comes from the missing reply and not from
    // a failed delivery.
    EXPECT_EQ(daemon.mReceived.size(), 3);
    EXPECT_EQ(capture.lines(), QStringList{Notifier::fallbackLine(kTitle, kSubtitle, kText)});
}

TEST(NotifierFake, KeepsTheNotices)
{
    NotifierFake fake;
    fake.post(kTitle, kSubtitle, kText);
    ASSERT_EQ(fake.notices().size(), 1);
    EXPECT_EQ(fake.notices().first().subtitle, kSubtitle);
}

#include "NotifierDBusTest.moc"
