// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ManualLink.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace kalvio
{

// Where the manual is installed relative to the programs, and the source
// tree's copy for a program run from its build folder.
#ifndef KALVIO_MANUAL_FROM_BINDIR
#define KALVIO_MANUAL_FROM_BINDIR "../share/doc/kalvio/manual.html"
#endif
#ifndef KALVIO_SOURCE_MANUAL
#define KALVIO_SOURCE_MANUAL ""
#endif

// The timer runs once per question, started by open(). When it fires, it goes through answer()
// like a reply from the check and counts as "not reachable".
ManualLink::ManualLink(const QUrl& webPage, const QString& localFile, ReachabilityCheck check,
                       UrlOpener opener, QObject* parent)
    : QObject(parent), mWebPage(webPage), mLocalFile(localFile), mCheck(std::move(check)),
      mOpener(std::move(opener))
{
    mTimer.setSingleShot(true);
    mTimer.setInterval(kDefaultTimeout);
    connect(&mTimer, &QTimer::timeout, this, [this] { answer(false); });
}

ManualLink::ManualLink(const QUrl& webPage, const QString& localFile, QObject* parent)
    : ManualLink(
          webPage, localFile, {}, [](const QUrl& url) { return QDesktopServices::openUrl(url); },
          parent)
{
    // The request's own limit is the link's: a slow answer counts as none.
    auto* network = new QNetworkAccessManager(this);
    // The 3000 ms are captured here for the request; setTimeout() changes only mTimer.
    mCheck = headRequestCheck(*network, kDefaultTimeout);
}

void ManualLink::open()
{
    if (mAsking) {
        return;
    }
    // Without a local file the answer could not change the choice, so the web page opens straight
    // away. opened() is then emitted before open() returns, so a caller has to connect to it
    // first.
    if (mLocalFile.isEmpty() || !QFileInfo(mLocalFile).isFile()) {
        finish(mWebPage);
        return;
    }
    // Set before the check is called, because a check may answer on the spot, as
    // headRequestCheck() does once its manager is gone. answer() would drop that reply if mAsking
    // were still false.
    mAsking = true;
    mTimer.start();
    // The check may outlive the link (a request still running at quit).
    QPointer<ManualLink> self(this);
    mCheck(mWebPage, [self](bool reachable) {
        if (self) {
            self->answer(reachable);
        }
    });
}

void ManualLink::answer(bool reachable)
{
    if (!mAsking) {
        return; // after the timeout, or a second answer
    }
    // Cleared before finish(), so a slot on opened() may call open() again.
    mAsking = false;
    mTimer.stop();
    finish(reachable ? mWebPage : QUrl::fromLocalFile(mLocalFile));
}

void ManualLink::finish(const QUrl& url)
{
    // The opener's result is not looked at: opened() tells which address was handed over, not that
    // a page appeared.
    mOpener(url);
    emit opened(url);
}

ManualLink::ReachabilityCheck ManualLink::headRequestCheck(QNetworkAccessManager& network,
                                                           std::chrono::milliseconds timeout)
{
    QPointer<QNetworkAccessManager> manager(&network);
    return [manager, timeout](const QUrl& url, std::function<void(bool)> done) {
        if (!manager) {
            done(false);
            return;
        }
        QNetworkRequest request(url);
        request.setTransferTimeout(static_cast<int>(timeout.count()));
        // Redirects are followed, but not from https to http; such a redirect ends in an error and
        // counts as unreachable.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply* reply = manager->head(request);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
            done(reply->error() == QNetworkReply::NoError);
            // The reply is still emitting finished here, so its deletion waits for the event loop.
            reply->deleteLater();
        });
    };
}

QString ManualLink::installedManual(const QString& applicationDir)
{
    // With the default path, "/opt/kalvio/bin" gives "/opt/kalvio/share/doc/kalvio/manual.html".
    // cleanPath() resolves the ".." in the text alone; findLocalManual() checks that the file
    // exists.
    return QDir::cleanPath(
        QDir(applicationDir).filePath(QStringLiteral(KALVIO_MANUAL_FROM_BINDIR)));
}

QString ManualLink::findLocalManual(const QString& applicationDir, const QString& sourceCopy)
{
    for (const QString& candidate : {installedManual(applicationDir), sourceCopy}) {
        if (!candidate.isEmpty() && QFileInfo(candidate).isFile()) {
            return candidate;
        }
    }
    return {};
}

QString ManualLink::localManual(const QString& applicationDir)
{
    return findLocalManual(applicationDir, QStringLiteral(KALVIO_SOURCE_MANUAL));
}

} // namespace kalvio
