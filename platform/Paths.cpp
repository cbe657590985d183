#include "Paths.h"

#include <QDir>

QString Paths::expandTilde(const QString& path)
{
    if (path == QLatin1String("~")) {
        return QDir::homePath();
    }
    if (path.startsWith(QLatin1String("~/"))) {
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
    return QStringLiteral("%1-%2.log")
        .arg(stem, moment.toString(QStringLiteral("yyyy.MM.dd HH.mm.ss")));
}
