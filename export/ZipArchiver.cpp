// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/ZipArchiver.h"

#include "engine/ExclusiveNewFile.h"

#include "export/ZipWriter.h"
#include "platform/FilePath.h"
#include "platform/Paths.h"
#include "platform/SystemLog.h"
#include "prefs/StartNumberFormatter.h"
#include <QFile>

#include <QDir>
#include <QFileInfo>
#include <limits>

namespace kalvio
{

ZipResult ZipArchiver::zipFile(const ZipRequest& request)
{
    const QString folder = QDir::cleanPath(Paths::expandTilde(request.outputFolder));
    const QString problem = checkRequest(request, folder);
    if (!problem.isEmpty()) {
        return failure(problem);
    }
    engine::ExclusiveNewFile file(QFile::encodeName(folder).toStdString());
    if (!file.isOpen()) {
        return failure(QString::fromStdString(file.error()));
    }
    QString error;
    if (!ZipWriter::writeSingleFile(QFile::decodeName(file.tempPath().c_str()), request.filePath,
                                    QByteArray::fromStdString(request.filePath.filename().native()),
                                    &error)) {
        return failure(error);
    }
    // Never readable by more people than the file it packs.
    if (!file.takeAttributesOf(request.filePath.c_str(), 0666, false) || !file.finish()) {
        return failure(QString::fromStdString(file.error()));
    }
    return publish(file, folder, request);
}

QString ZipArchiver::archiveName(const QString& baseName, qint64 number)
{
    return QStringLiteral("%1 %2.zip").arg(baseName).arg(number);
}

qint64 ZipArchiver::startNumber(const QString& text)
{
    return StartNumberFormatter::leadingInteger(text);
}

// Only an absolute path is taken as a file, so a request's text can never
// name a file relative to the working folder. The base name becomes part of a file
// name, so a "/" in it would place the archive outside the output folder.
QString ZipArchiver::checkRequest(const ZipRequest& request, const QString& folder)
{
    if (request.filePath.empty() || !request.filePath.is_absolute()) {
        return QStringLiteral("no output file for the selected row (%1)")
            .arg(displayPath(request.filePath));
    }
    if (request.baseName.contains(QLatin1Char('/')) || request.baseName.contains(QChar())) {
        return QStringLiteral("archive base name is not a file name: %1").arg(request.baseName);
    }
    if (folder.isEmpty()) {
        return QStringLiteral("no output folder");
    }
    return {};
}

// The first free number wins; link() answers "taken" atomically, so an
// archive that appears meanwhile is skipped rather than replaced.
ZipResult ZipArchiver::publish(engine::ExclusiveNewFile& file, const QString& folder,
                               const ZipRequest& request)
{
    for (qint64 n = startNumber(request.startNumber);; ++n) {
        const QString path = QDir(folder).filePath(archiveName(request.baseName, n));
        switch (file.publishAs(QFile::encodeName(path).toStdString())) {
        case engine::ExclusiveNewFile::Publish::Done:
            return ZipResult{true, path, {}};
        case engine::ExclusiveNewFile::Publish::Failed:
            return failure(QString::fromStdString(file.error()));
        case engine::ExclusiveNewFile::Publish::NameTaken:
            break;
        }
        if (n == std::numeric_limits<qint64>::max()) {
            return failure(QStringLiteral("no free archive number"));
        }
    }
}

ZipResult ZipArchiver::failure(const QString& reason)
{
    systemLog(QStringLiteral("zipSelectedFile: %1").arg(reason));
    return ZipResult{false, {}, kCannotZip};
}

} // namespace kalvio
