// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CompletionReporter.h"

#include "pipeline/SavingsTotals.h"
#include "pipeline/StatusTexts.h"
#include "platform/Notifier.h"
#include "prefs/Preferences.h"

namespace kalvio
{

CompletionReporter::CompletionReporter(const SavingsTotals& totals, const Preferences& prefs,
                                       Notifier& notifier)
    : mTotals(totals), mPrefs(prefs), mNotifier(notifier)
{
}

void CompletionReporter::setHooks(Hooks hooks)
{
    mHooks = std::move(hooks);
}

void CompletionReporter::postNotice(const QString& title, const QString& subtitle,
                                    const QString& informativeText)
{
    mNotifier.post(title, subtitle, informativeText);
}

void CompletionReporter::reportBatchEnd(qsizetype fileCount)
{
    CompletionTexts texts;
    {
        std::unique_lock<std::mutex> lock;
        if (mTotalLock != nullptr) {
            lock = std::unique_lock(*mTotalLock);
        }
        texts = StatusTexts::completionTexts(mTotals.batchTotalsSaved(), mPrefs.totalSaved(),
                                             fileCount);
        if (mHooks.showStatus) {
            mHooks.showStatus(texts.statusHtml);
        }
    }
    postNotice(texts.noticeTitle, texts.noticeSubtitle, texts.noticeText);
    if (mHooks.selectLastRowAndShowButtons) {
        mHooks.selectLastRowAndShowButtons();
    }
}

} // namespace kalvio
