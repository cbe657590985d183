// SPDX-License-Identifier: GPL-3.0-or-later
// The history log: a plain UTF-8 file, by default
// ~/.local/state/Kalvio/Kalvio History.log, to which records are appended.
// An append never creates the file: records land only while it exists.
//
// Stateless; every operation may be called from any thread. Appends are one
// write at the end of the file (O_APPEND), so records of several threads land
// whole, in the order of their writes.
#pragma once

#include <QDateTime>
#include <QString>

namespace kalvio
{

class HistoryLog
{
public:
    static QString logFileName();
    // Creates the file with its date line unless it exists; a failure goes to
    // the system log with its description.
    static void createLogFile();
    // Appends `text` (UTF-8) to the existing file at `logFile`; with no file,
    // "addToLog failed, \n\tLog Path '%@'" goes to the system log.
    static void addToLog(const QString& text, const QString& logFile);

    // The preferences window's log checkbox: moves an existing log aside to its
    // archive name for `now`, or creates a missing one with the date line.
    // Failures are silent. True when the log exists afterwards.
    static bool toggleLog(const QDateTime& now = QDateTime::currentDateTime());

    // "2019-06-01 14:03:59 +0200": the date form of every record.
    static QString dateText(const QDateTime& moment);
    // `name` as a log line may carry it: control characters (a newline, say)
    // as \xNN, so a file's name can never add a line of its own.
    static QString printable(const QString& name);

    // The records, exactly as appended.
    static QString createdRecord(const QDateTime& moment);
    static QString applicationStartedRecord(const QDateTime& moment);
    static QString applicationQuitRecord(const QDateTime& moment);
    static QString batchStartRecord(int addedRows, int rowsBefore);
    static QString fileOptimizedRecord(const QString& outputPath, int percentOfSource,
                                       double seconds);
    static QString engineErrorRecord(const QString& sourcePath, const QString& errorText);
    static QString outputUnreadableRecord(const QString& errorDescription);
    static QString imageUnreadableRecord(const QString& sourcePath);

private:
    // Writes the date line as a new file (creating its folder); an existing
    // file is never touched. Empty on success, else the error's description.
    static QString createWithDateLine(const QString& path, const QDateTime& moment);
};

} // namespace kalvio
