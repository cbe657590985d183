// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a zip archive holding one regular file, with minizip and zlib:
// deflate at zlib's default level, no password, the file's modification time
// as the entry's date and its mode (type and permission bits) in the entry's
// Unix attributes. Entry names are stored as UTF-8 and flagged so.
//
// Threads: stateless; any thread may call, separate calls may run at once.
#pragma once

#include <QByteArray>
#include <QString>
#include <filesystem>

namespace kalvio
{

class ZipWriter
{
public:
    // Creates (truncates) the archive at `zipPath` holding the regular file
    // `filePath` as the entry named by the bytes `entryName` (marked UTF-8
    // when they are). False, with the reason in *error, when the file is not a
    // readable regular file or any write fails; the caller disposes of
    // whatever was written at zipPath.
    static bool writeSingleFile(const QString& zipPath, const std::filesystem::path& filePath,
                                const QByteArray& entryName, QString* error);
};

} // namespace kalvio
