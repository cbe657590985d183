// SPDX-License-Identifier: GPL-3.0-or-later
// Help > Manual: the web manual when the site answers, otherwise the copy
// installed with the program, so the command works offline too. The web
// manual is the newer one, which is why it is asked first.
//
// open() asks whether the site answers and returns at once; the answer (or
// the timeout) decides which address goes to the opener, and opened()
// follows. An answer after that is ignored, and so is open() while a
// question is out: one request opens one page.
//
// Threads: main thread only; the check must call back on it.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>

class QNetworkAccessManager;

namespace kalvio
{

class ManualLink : public QObject
{
    Q_OBJECT
public:
    // Hands an address to the browser; the default is QDesktopServices.
    using UrlOpener = std::function<bool(const QUrl&)>;
    // Finds out whether `url` answers and calls `done` with the answer later,
    // on the main thread. It may never call it: the link's timeout decides
    // then.
    using ReachabilityCheck = std::function<void(const QUrl& url, std::function<void(bool)> done)>;

    static constexpr std::chrono::milliseconds kDefaultTimeout{3000};

    // `localFile` is the installed manual's path; empty or missing means
    // there is none and the web page is opened without asking.
    ManualLink(const QUrl& webPage, const QString& localFile, ReachabilityCheck check,
               UrlOpener opener, QObject* parent = nullptr);
    // The real thing: a HEAD request of its own and the desktop's browser.
    ManualLink(const QUrl& webPage, const QString& localFile, QObject* parent = nullptr);

    // How long the check may take before the local copy is opened.
    void setTimeout(std::chrono::milliseconds timeout) { mTimer.setInterval(timeout); }
    void open();

    // A check that sends a HEAD request through `network`: reachable when it
    // ends without an error (any 2xx or 3xx answer, redirects followed)
    // within `timeout`. `network` must outlive the requests.
    static ReachabilityCheck headRequestCheck(QNetworkAccessManager& network,
                                              std::chrono::milliseconds timeout);

    // The installed manual for a program in `applicationDir`:
    // <prefix>/bin/../share/doc/kalvio/manual.html.
    static QString installedManual(const QString& applicationDir);
    // The first of the installed manual and `sourceCopy` (the manual of the
    // source tree a build came from) that exists; empty when neither does.
    static QString findLocalManual(const QString& applicationDir, const QString& sourceCopy);
    // findLocalManual for this program and the source tree it was built from.
    static QString localManual(const QString& applicationDir);

signals:
    // The address handed to the opener.
    void opened(const QUrl& url);

private:
    void answer(bool reachable);
    void finish(const QUrl& url);

    QUrl mWebPage;
    QString mLocalFile;
    ReachabilityCheck mCheck;
    UrlOpener mOpener;
    QTimer mTimer;
    bool mAsking = false;
};

} // namespace kalvio
