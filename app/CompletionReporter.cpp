// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CompletionReporter.h"

#include "pipeline/SavingsTotals.h"
#include "platform/Notifier.h"
#include "prefs/Preferences.h"

namespace kalvio
{

// Builds the texts for a batch's end once, posts three as a notice and returns the whole set, so
// notice and status line agree. Totals are read at the call, so savings must be added before it;
// the count is used as the caller gives it.
CompletionReporter::CompletionReporter(const SavingsTotals& totals, const Preferences& prefs,
                                       Notifier& notifier)
    : mTotals(totals), mPrefs(prefs), mNotifier(notifier)
{
}

void CompletionReporter::postNotice(const QString& title, const QString& subtitle,
                                    const QString& informativeText)
{
    mNotifier.post(title, subtitle, informativeText);
}

CompletionTexts CompletionReporter::reportBatchEnd(qsizetype fileCount)
{
    const CompletionTexts texts =
        StatusTexts::completionTexts(mTotals.batchTotalsSaved(), mPrefs.totalSaved(), fileCount);
    postNotice(texts.noticeTitle, texts.noticeSubtitle, texts.noticeText);
    return texts;
}

} // namespace kalvio
