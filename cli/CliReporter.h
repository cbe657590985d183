// SPDX-License-Identifier: GPL-3.0-or-later
// How kalvio-optimize tells the user what happens: JSON lines, one text line
// per file, or a progress bar on a terminal; failures always on standard error.
#pragma once

#include "cli/CliOptions.h"
#include "pipeline/BatchRunner.h"
#include "pipeline/PhotoOutcome.h"

#include <QElapsedTimer>
#include <cstdio>

namespace kalvio
{

class CliReporter
{
public:
    CliReporter(const CliOptions& options, bool stderrIsTerminal, FILE* out, FILE* err);

    void fileDone(const PhotoOutcome& outcome, int done, int total);
    void refusedInput(const QString& path, const QString& reason);
    // An earlier output of Kalvio met in a walked folder: passed over, and
    // said (on standard error, unless quiet), but no failure.
    void skippedOutput(const QString& path);
    void summary(const BatchSummary& summary);

    // The error text of a failed photo, as the tool prints it.
    static QString errorText(const PhotoOutcome& outcome);
    // The JSON "method" of an outcome: filter, look, lossless, max-bytes.
    static QString methodName(PhotoOutcome::Method method);
    static QString jsonLine(const PhotoOutcome& outcome);
    // The line of an input refused before it was opened as a photo.
    static QString refusedJsonLine(const QString& path, const QString& reason);
    static QString summaryJsonLine(const BatchSummary& summary);
    static QString textLine(const PhotoOutcome& outcome);
    static QString summaryText(const BatchSummary& summary);
    static QString progressLine(int done, int total, qint64 saved, double elapsed);

private:
    void clearProgress();

    const CliOptions& mOptions;
    bool mProgressBar;
    FILE* mOut;
    FILE* mErr;
    qint64 mSaved = 0;
    QElapsedTimer mClock;
    bool mProgressShown = false;
};

} // namespace kalvio
