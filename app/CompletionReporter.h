// SPDX-License-Identifier: GPL-3.0-or-later
// Notices and the end-of-batch step (postNotice, reportBatchEnd) without the
// window: the caller shows the summary it returns.
//
// Threads: main thread (the totals and the preferences are read there).
#pragma once

#include "pipeline/StatusTexts.h"

#include <QString>

namespace kalvio
{

class Preferences;
class Notifier;
class SavingsTotals;

class CompletionReporter
{
public:
    // All three must outlive the reporter.
    CompletionReporter(const SavingsTotals& totals, const Preferences& prefs, Notifier& notifier);

    // A system notice, or its log line where none can be shown.
    void postNotice(const QString& title, const QString& subtitle, const QString& informativeText);

    // Once at the end of every batch: posts the completion notice and returns
    // its texts, the status line's summary among them. `fileCount` is the
    // number of rows in the file list.
    CompletionTexts reportBatchEnd(qsizetype fileCount);

private:
    const SavingsTotals& mTotals;
    const Preferences& mPrefs;
    Notifier& mNotifier;
};

} // namespace kalvio
