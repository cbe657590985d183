// SPDX-License-Identifier: GPL-3.0-or-later
// Help > Manual: which address opens for each answer of the site, and the
// HEAD request against a tiny HTTP server on the loopback address. Nothing
// leaves the machine: the opener is a recorder.
#include "app/ManualLink.h"
#include "support/TestPhotos.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace kalvio;

using namespace std::chrono_literals;

namespace
{

const QUrl kWeb(QStringLiteral("https://kalvio.app/manual"));

// Makes the parent folders first, because opening a file for writing does not create them. A
// failed ASSERT_TRUE returns from this helper alone; the calling test carries on.
void writeFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<!DOCTYPE html><title>Manual</title>");
}

// A check whose answer the test gives (or withholds), and a recorder in
// place of the browser.
class ManualLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mLocal = QString::fromStdString(mDir.file("manual.html"));
        writeFile(mLocal);
    }

    // Builds a link whose check and opener are lambdas writing into the fixture's members. The
    // check just stores its callback, so a test decides when, or whether, to call mAnswer. Both
    // lambdas capture the fixture, so the link must not be used after it.
    std::unique_ptr<ManualLink> makeLink(const QString& local)
    {
        auto link = std::make_unique<ManualLink>(
            kWeb, local,
            [this](const QUrl& url, std::function<void(bool)> done) {
                mAsked << url;
                mAnswer = std::move(done);
            },
            [this](const QUrl& url) {
                mOpened << url;
                return true;
            });
        // Short, so the test that withholds the answer ends quickly. The tests that do answer call
        // mAnswer straight away.
        link->setTimeout(200ms);
        return link;
    }

    kalvio::test::TempDir mDir;
    QString mLocal;
    QList<QUrl> mAsked;
    QList<QUrl> mOpened;
    std::function<void(bool)> mAnswer;
};

TEST_F(ManualLinkTest, TheSitesAnswerChoosesBetweenWebAndInstalledManual)
{
    const struct {
        const char* name;
        bool reachable;
        QUrl expected;
    } cases[] = {
        {"site answers", true, kWeb},
        {"site does not answer", false, QUrl::fromLocalFile(mLocal)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorders belong to the fixture and outlive one pass of the loop. Without clearing,
        // the second case would compare against two addresses.
        mAsked.clear();
        mOpened.clear();
        auto link = makeLink(mLocal);
        // The spy has to be connected before open(), or it could miss the signal.
        QSignalSpy opened(link.get(), &ManualLink::opened);
        link->open();
        // Nothing opens before the answer: open() only asks.
        EXPECT_TRUE(mOpened.isEmpty());
        // Stops the test here if nothing was asked: in the first case mAnswer would still be
        // empty, and calling an empty std::function throws.
        ASSERT_EQ(mAsked, QList<QUrl>{kWeb});
        mAnswer(c.reachable);
        EXPECT_EQ(mOpened, QList<QUrl>{c.expected});
        ASSERT_EQ(opened.count(), 1);
        EXPECT_EQ(opened.at(0).at(0).toUrl(), c.expected);
    }
}

TEST_F(ManualLinkTest, WithoutAnInstalledManualTheWebPageOpensWithoutAsking)
{
    // Three ways to have no manual file: no path at all, a path where nothing exists, and a path
    // that exists but is a folder.
    for (const QString& local : {QString(), QString::fromStdString(mDir.file("absent.html")),
                                 QString::fromStdString(mDir.str())}) {
        SCOPED_TRACE(local.toStdString());
        mAsked.clear();
        mOpened.clear();
        // The temporary link dies at the end of this statement, so the page has to open inside
        // open() itself, with no event loop turn.
        makeLink(local)->open();
        EXPECT_TRUE(mAsked.isEmpty());
        EXPECT_EQ(mOpened, QList<QUrl>{kWeb});
    }
}

TEST_F(ManualLinkTest, NoAnswerInTimeOpensTheInstalledManualOnceAndIgnoresALateAnswer)
{
    auto link = makeLink(mLocal);
    QSignalSpy opened(link.get(), &ManualLink::opened);
    link->open();
    // A second request while the first one waits opens no second page.
    link->open();
    EXPECT_EQ(mAsked.size(), 1);
    // mAnswer has not been called, so the link's own 200 ms limit must end the wait; 5000 ms is
    // just the upper bound for a slow machine.
    ASSERT_TRUE(opened.wait(5000));
    EXPECT_EQ(mOpened, QList<QUrl>{QUrl::fromLocalFile(mLocal)});

    // A late "reachable" would choose the web page. The event loop then runs for 50 ms so that a
    // delayed second opening would show up in the counts.
    mAnswer(true);
    QTest::qWait(50);
    EXPECT_EQ(mOpened.size(), 1);
    EXPECT_EQ(opened.count(), 1);
}

TEST_F(ManualLinkTest, AnAnswerAfterTheLinkIsGoneIsHarmless)
{
    auto link = makeLink(mLocal);
    link->open();
    // The stored callback stays alive in the fixture after the link is destroyed, so calling it
    // must neither touch the link nor open a page.
    link.reset();
    mAnswer(true);
    EXPECT_TRUE(mOpened.isEmpty());
}

TEST_F(ManualLinkTest, TheInstalledManualIsFoundBesideTheProgramBeforeTheSourceCopy)
{
    EXPECT_EQ(ManualLink::installedManual(QStringLiteral("/usr/bin")),
              QStringLiteral("/usr/share/doc/kalvio/manual.html"));

    const QString prefix = QString::fromStdString(mDir.file("prefix"));
    const QString bin = prefix + QStringLiteral("/bin");
    QDir().mkpath(bin);
    const QString installed = prefix + QStringLiteral("/share/doc/kalvio/manual.html");
    const QString source = mLocal;

    // These three lookups run before the installed file is written, so they cover the fallback:
    // the source copy if it exists, otherwise an empty string. Once the file exists it wins, with
    // or without a source copy.
    EXPECT_EQ(ManualLink::findLocalManual(bin, source), source);
    EXPECT_EQ(ManualLink::findLocalManual(bin, QString()), QString());
    EXPECT_EQ(ManualLink::findLocalManual(bin, source + QStringLiteral(".missing")), QString());
    writeFile(installed);
    EXPECT_EQ(ManualLink::findLocalManual(bin, source), installed);
    EXPECT_EQ(ManualLink::findLocalManual(bin, QString()), installed);
}

// An HTTP server on the loopback address that answers every request with
// `status` (and a Location to /ok for redirects, which answers 200), or
// keeps silent when `status` is 0.
class TinyHttpServer
{
public:
    explicit TinyHttpServer(int status) : mStatus(status)
    {
        QObject::connect(&mServer, &QTcpServer::newConnection, &mServer, [this] {
            while (QTcpSocket* socket = mServer.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { answer(socket); });
            }
        });
        // With no port given, the system picks a free one, and url() reads it back.
        mServer.listen(QHostAddress::LocalHost);
    }
    QUrl url(const QString& path = QStringLiteral("/manual")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(mServer.serverPort()).arg(path));
    }
    QStringList methods() const { return mMethods; }

private:
    void answer(QTcpSocket* socket)
    {
        // A request may arrive in pieces, so bytes collect until the blank line that ends the
        // headers. The buffer is shared by all connections, so requests must come one after
        // another.
        mRequest += socket->readAll();
        if (!mRequest.contains("\r\n\r\n")) {
            return;
        }
        // "HEAD /manual HTTP/1.1" splits into "HEAD" at 0 and "/manual" at 1; value() gives an
        // empty array if a word is absent.
        const QList<QByteArray> words = mRequest.split(' ');
        mMethods << QString::fromLatin1(words.value(0));
        const bool redirected = words.value(1) == "/ok";
        mRequest.clear();
        // The method is already recorded, but the socket stays open without a reply, leaving the
        // client to time out.
        if (mStatus == 0) {
            return;
        }
        // With 301, /manual is answered 301 and sent to /ok, which then gets 200 instead of
        // redirecting for ever.
        const int status = redirected ? 200 : mStatus;
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
        if (status >= 300 && status < 400) {
            reply += "Location: /ok\r\n";
        }
        reply += "Content-Length: 0\r\nConnection: close\r\n\r\n";
        socket->write(reply);
        socket->disconnectFromHost();
    }

    QTcpServer mServer;
    int mStatus;
    QByteArray mRequest;
    QStringList mMethods;
};

// Waits in a running event loop, which also drives the test server on this same thread. The
// 10-second limit is above the timeouts passed in, so an empty result differs from a check that
// answered false.
std::optional<bool> runCheck(const QUrl& url, std::chrono::milliseconds timeout)
{
    QNetworkAccessManager network;
    std::optional<bool> result;
    ManualLink::headRequestCheck(network, timeout)(url, [&result](bool ok) { result = ok; });
    // An empty result tells the caller the check never answered.
    if (!QTest::qWaitFor([&result] { return result.has_value(); }, 10000)) {
        return std::nullopt;
    }
    return result;
}

TEST(ManualLinkHeadRequest, OnlyASuccessfulAnswerCountsAsReachable)
{
    const struct {
        int status;
        bool reachable;
    } cases[] = {{200, true}, {204, true}, {301, true}, {404, false}, {500, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        TinyHttpServer server(c.status);
        EXPECT_EQ(runCheck(server.url(), 3000ms), std::optional<bool>(c.reachable));
        ASSERT_FALSE(server.methods().isEmpty());
        // The first entry is compared because the 301 case records two requests.
        EXPECT_EQ(server.methods().first(), QStringLiteral("HEAD"));
    }
}

TEST(ManualLinkHeadRequest, ASilentServerOrAClosedPortIsUnreachable)
{
    TinyHttpServer silent(0);
    EXPECT_EQ(runCheck(silent.url(), 300ms), std::optional<bool>(false));

    QUrl closed;
    {
        // Takes a free port and releases it at the end of the block, leaving an address where
        // nobody listens.
        TinyHttpServer gone(200);
        closed = gone.url();
    }
    EXPECT_EQ(runCheck(closed, 3000ms), std::optional<bool>(false));
}

} // namespace
