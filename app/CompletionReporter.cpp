#include "CompletionReporter.h"

#include "KalvioPrefs.h"
#include "Notifier.h"
#include "SavingsTotals.h"
#include "StatusTexts.h"

CompletionReporter::CompletionReporter(const SavingsTotals& totals, const KalvioPrefs& prefs,
                                       Notifier& notifier)
    : mTotals(totals), mPrefs(prefs), mNotifier(notifier)
{
}

void CompletionReporter::setHooks(Hooks hooks)
{
    mHooks = std::move(hooks);
}

void CompletionReporter::post108NoticeTitle(const QString& title, const QString& subtitle,
                                            const QString& informativeText)
{
    mNotifier.post(title, subtitle, informativeText);
}

void CompletionReporter::updateStatusOnCompletion(qsizetype fileCount)
{
    CompletionTexts texts;
    {
        std::unique_lock<std::mutex> lock;
        if (mTotalLock != nullptr) {
            lock = std::unique_lock(*mTotalLock);
        }
        texts = StatusTexts::completionTexts(mTotals.batchTotalsSaved(), mPrefs.mTotalSaved(),
                                             fileCount);
        if (mHooks.showStatus) {
            mHooks.showStatus(texts.statusHtml);
        }
    }
    post108NoticeTitle(texts.noticeTitle, texts.noticeSubtitle, texts.noticeText);
    if (mHooks.selectLastRowAndShowButtons) {
        mHooks.selectLastRowAndShowButtons();
    }
}
