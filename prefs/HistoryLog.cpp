// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/HistoryLog.h"

#include "platform/Paths.h"
#include "platform/SystemLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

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
    const QByteArray data = text.toUtf8();
    QFile file(logFile);
    // ExistingOnly: never create the file; Append: O_APPEND, each write lands at
    // the end even when another thread or process appends too; Unbuffered: the
    // record is one write.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly |
                   QIODevice::Unbuffered)) {
        systemLog(QStringLiteral("addToLog failed, \n\tLog Path '%1'").arg(logFile));
        return;
    }
    file.write(data);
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
        .arg(outputPath, QString::number(percentOfSource), QString::asprintf("%g", seconds),
             QString::asprintf("%.1g", seconds / 60.0));
}

QString HistoryLog::engineErrorRecord(const QString& sourcePath, const QString& errorText)
{
    return QStringLiteral("File: %1\n\t%2\n").arg(sourcePath, errorText);
}

QString HistoryLog::outputUnreadableRecord(const QString& errorDescription)
{
    return QStringLiteral("get attributes: %1").arg(errorDescription);
}

QString HistoryLog::imageUnreadableRecord(const QString& sourcePath)
{
    return QStringLiteral("%1: %2").arg(QStringLiteral("Unable to read image"), sourcePath);
}

} // namespace kalvio
