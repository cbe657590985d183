// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/HistoryLog.h"

#include "platform/Paths.h"
#include "platform/SystemLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalvio
{

QString HistoryLog::logFileName()
{
    return Paths::historyLogPath();
}

void HistoryLog::createLogFile()
{
    const QString path = logFileName();
    if (QFileInfo::exists(path)) {
        return;
    }
    const QString error = createWithDateLine(path, QDateTime::currentDateTime());
    if (!error.isEmpty()) {
        systemLog(error);
    }
}

void HistoryLog::addToLog(const QString& text, const QString& logFile)
{
    if (text.isNull()) {
        systemLog(QStringLiteral("no data"));
        return;
    }
    // Every record ends its line, so the next one never runs into it.
    QByteArray data = text.toUtf8();
    if (!data.endsWith('\n')) {
        data.append('\n');
    }
    // Never created here (createLogFile does that), never through a link, and
    // only a regular file of the user's own: run with another user's home
    // (sudo -E), the log must not land in whatever a link there names.
    // O_APPEND: each write lands at the end even when another thread or
    // process appends too; one write per record.
    const int fd = ::open(QFile::encodeName(logFile).constData(),
                          O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        systemLog(QStringLiteral("addToLog failed, \n\tLog Path '%1'").arg(logFile));
        return;
    }
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        systemLog(QStringLiteral("addToLog refused, not a file of this user's own, \n\tLog Path "
                                 "'%1'")
                      .arg(logFile));
        return;
    }
    for (qsizetype done = 0; done < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += n;
    }
    ::close(fd);
}

QString HistoryLog::printable(const QString& name)
{
    // A name may hold any byte but "/" and NUL: a newline in it would start a
    // line of the name's choosing in the log. Control characters are written
    // as \xNN instead.
    QString shown;
    shown.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029) {
            shown +=
                QStringLiteral("\\x%1").arg(unsigned(u), u > 0xFF ? 4 : 2, 16, QLatin1Char('0'));
        } else {
            shown += c;
        }
    }
    return shown;
}

bool HistoryLog::toggleLog(const QDateTime& now)
{
    const QString path = logFileName();
    if (QFileInfo::exists(path)) {
        // QFile::rename refuses to replace an existing archive.
        QFile::rename(path, Paths::archivedLogPath(path, now));
    } else {
        createWithDateLine(path, now);
    }
    return QFileInfo::exists(path);
}

QString HistoryLog::createWithDateLine(const QString& path, const QDateTime& moment)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        return file.errorString();
    }
    const QByteArray data = createdRecord(moment).toUtf8();
    if (file.write(data) != data.size()) {
        return file.errorString();
    }
    return {};
}

QString HistoryLog::dateText(const QDateTime& moment)
{
    const int offset = moment.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) +
           (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString HistoryLog::createdRecord(const QDateTime& moment)
{
    return dateText(moment) + QLatin1Char('\n');
}

QString HistoryLog::applicationStartedRecord(const QDateTime& moment)
{
    return QStringLiteral("Application Started at %1\n").arg(dateText(moment));
}

QString HistoryLog::applicationQuitRecord(const QDateTime& moment)
{
    return QStringLiteral("Application Quit at %1\n").arg(dateText(moment));
}

QString HistoryLog::batchStartRecord(int addedRows, int rowsBefore)
{
    return QStringLiteral("%1 files added for total of %2\n").arg(addedRows).arg(rowsBefore);
}

// %g and %.1g as printf gives them in the C locale.
QString HistoryLog::fileOptimizedRecord(const QString& outputPath, int percentOfSource,
                                        double seconds)
{
    return QStringLiteral("Path to optimize: %1\n\t%2 %, Optimization time = %3 sec (%4 min)\n")
        .arg(printable(outputPath), QString::number(percentOfSource),
             QString::asprintf("%g", seconds), QString::asprintf("%.1g", seconds / 60.0));
}

QString HistoryLog::engineErrorRecord(const QString& sourcePath, const QString& errorText)
{
    return QStringLiteral("File: %1\n\t%2\n").arg(printable(sourcePath), errorText);
}

QString HistoryLog::outputUnreadableRecord(const QString& errorDescription)
{
    return QStringLiteral("get attributes: %1").arg(errorDescription);
}

QString HistoryLog::imageUnreadableRecord(const QString& sourcePath)
{
    return QStringLiteral("%1: %2").arg(QStringLiteral("Unable to read image"),
                                        printable(sourcePath));
}

} // namespace kalvio
