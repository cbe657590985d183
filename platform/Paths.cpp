// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace kalvio
{

QString Paths::expandTilde(const QString& path)
{
    if (path == QLatin1String("~")) {
        return QDir::homePath();
    }
    if (path.startsWith(QLatin1String("~/"))) {
        // mid(1) drops the "~" but keeps the slash, so "~/a" becomes the home path followed by
        // "/a".
        return QDir::homePath() + path.mid(1);
    }
    return path;
}

QString Paths::stateFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.local/state");
    }
    // cleanPath removes a trailing slash, so "/x/state/" gives "/x/state/Kalvio" and not a double
    // slash.
    return QDir::cleanPath(base) + QStringLiteral("/Kalvio");
}

QString Paths::historyLogPath()
{
    return stateFolder() + QStringLiteral("/Kalvio History.log");
}

QString Paths::archivedLogPath(const QString& logPath, const QDateTime& moment)
{
    QString stem = logPath;
    if (stem.endsWith(QLatin1String(".log"))) {
        stem.chop(4);
    }
    // Both values go in with one arg() call, so a "%2" inside the path stays text and is not
    // replaced by the date.
    return QStringLiteral("%1-%2.log")
        .arg(stem, moment.toString(QStringLiteral("yyyy.MM.dd HH.mm.ss")));
}

bool Paths::makeFolders(const std::filesystem::path& path, QString* error)
{
    // Returns false so that a caller can report and leave in one statement; the code is passed by
    // value, before another call can change errno.
    const auto failed = [error](int code) {
        if (error != nullptr) {
            *error = QString::fromLocal8Bit(std::strerror(code));
        }
        return false;
    };
    if (path.empty()) {
        return failed(ENOENT);
    }
    const QByteArray bytes = QByteArray::fromStdString(path.native());
    // Every prefix that ends before a '/', then the whole path; one that
    // exists already answers EEXIST, whatever it is (checked at the end).
    for (qsizetype end = 1; end <= bytes.size(); ++end) {
        // For "/a/b" the loop stops at end 2 ("/a") and end 4 (the whole path). Starting at 1
        // passes over a leading "/", so no empty prefix ever reaches mkdir.
        if (end < bytes.size() && bytes[end] != '/') {
            continue;
        }
        if (::mkdir(bytes.left(end).constData(), 0777) != 0 && errno != EEXIST) {
            return failed(errno);
        }
    }
    struct stat st {
    };
    // stat follows links, so a link to a folder counts as a folder.
    if (::stat(bytes.constData(), &st) != 0) {
        return failed(errno);
    }
    return S_ISDIR(st.st_mode) || failed(EEXIST);
}

} // namespace kalvio
