// SPDX-License-Identifier: GPL-3.0-or-later
// Packs the optimized output of the selected row into a new numbered zip
// archive "<base> <N>.zip" in the output folder, N counting up from the start
// number until the name is free. Nothing the user already has is replaced or
// removed, and a failed archive leaves no file under an archive name.
//
// Threads: zipFile runs on the caller's thread and returns when the archive
// is written (the controller calls it on the main thread, as the window may
// stall for a large file); any thread may call the other functions.
#pragma once

#include <QString>
#include <QtGlobal>
#include <filesystem>

namespace kalvio
{

namespace engine
{
class ExclusiveNewFile;
}

struct ZipRequest {
    std::filesystem::path filePath; // the row's output: the file to pack
    QString outputFolder;           // may begin with "~"
    QString baseName;               // archive names are "<baseName> <N>.zip"
    QString startNumber;            // the first N, as typed (see ZipArchiver::startNumber)
};

struct ZipResult {
    bool ok = false;
    QString archivePath; // the new archive when ok
    QString error;       // the alert's text when not ok
};

class ZipArchiver
{
public:
    // English in the result; the alert translates it when it shows it.
    static inline const QString kCannotZip =
        QString::fromUtf8(QT_TRANSLATE_NOOP("ExportAlert", "Cannot zip selected file"));

    // Writes the archive. On failure the result carries kCannotZip and the
    // reason goes to the system log.
    static ZipResult zipFile(const ZipRequest& request);

    // "<baseName> <number>.zip"
    static QString archiveName(const QString& baseName, qint64 number);
    // The leading whole number of `text` (white space, sign, digits; the rest
    // ignored), saturated at the ends of qint64; 0 when there is none.
    static qint64 startNumber(const QString& text);

private:
    static QString checkRequest(const ZipRequest& request, const QString& folder);
    static ZipResult publish(engine::ExclusiveNewFile& file, const QString& folder,
                             const ZipRequest& request);
    static ZipResult failure(const QString& reason);
};

} // namespace kalvio
