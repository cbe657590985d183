// SPDX-License-Identifier: GPL-3.0-or-later
// File names are the file system's bytes, from the command line, the folder
// walk and the drop to the open() that reads them: a name that is not UTF-8
// (an old archive copied from another system) is a photo like any other, and
// its output's name keeps its bytes. Text is for showing a name only.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <filesystem>
#include <vector>

namespace kalvio
{

using PathList = std::vector<std::filesystem::path>;

// Whether the name's bytes come back unchanged through text (UTF-8).
bool isTextFileName(const QByteArray& bytes);
// A file name as a user can read it: bytes that are not UTF-8 as \xNN.
QString readableFileName(const QByteArray& bytes);

// The whole path, and its last part, as readableFileName shows them.
QString displayPath(const std::filesystem::path& path);
QString displayName(const std::filesystem::path& path);

// The name a user typed or a setting holds (text, so UTF-8).
std::filesystem::path pathFromText(const QString& text);
// A local file's URL as a drop or another program hands it over, its
// percent-encoded bytes kept as they are; empty for a URL that is no local
// file.
std::filesystem::path pathFromUrl(const QUrl& url);
// The file URL of `path`, bytes percent-encoded, for the file manager.
QUrl urlFromPath(const std::filesystem::path& path);

} // namespace kalvio
