// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FilePath.h"

#include <QFile>

namespace kalvio
{

bool isTextFileName(const QByteArray& bytes)
{
    return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

QString readableFileName(const QByteArray& bytes)
{
    if (isTextFileName(bytes)) {
        return QFile::decodeName(bytes);
    }
    QString shown;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        shown += byte < 0x80 ? QString(QLatin1Char(c))
                             : QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
    }
    return shown;
}

QString displayPath(const std::filesystem::path& path)
{
    return readableFileName(QByteArray::fromStdString(path.native()));
}

QString displayName(const std::filesystem::path& path)
{
    return readableFileName(QByteArray::fromStdString(path.filename().native()));
}

std::filesystem::path pathFromText(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

std::filesystem::path pathFromUrl(const QUrl& url)
{
    if (!url.isLocalFile()) {
        return {};
    }
    // The encoded form keeps bytes that are not UTF-8 as %XX, where
    // toLocalFile() would turn them into replacement characters.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

QUrl urlFromPath(const std::filesystem::path& path)
{
    const QByteArray encoded =
        QByteArray::fromStdString(path.native()).toPercentEncoding(QByteArrayLiteral("/"));
    return QUrl(QStringLiteral("file://") + QString::fromLatin1(encoded), QUrl::StrictMode);
}

} // namespace kalvio
