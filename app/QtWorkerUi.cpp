#include "QtWorkerUi.h"

#include "KalvioAppDelegate.h"
#include "MainThreadCall.h"

#include <QApplication>

namespace
{

template <typename F> void later(KalvioAppDelegate* delegate, F&& work)
{
    if (delegate != nullptr) {
        MainThreadCall::post(delegate, std::forward<F>(work));
    }
}

template <typename F> void andWait(KalvioAppDelegate* delegate, F&& work)
{
    if (delegate != nullptr) {
        MainThreadCall::postAndWait(delegate, std::forward<F>(work));
    }
}

} // namespace

void QtWorkerUi::setExportButtonsHidden(bool hidden)
{
    KalvioAppDelegate* d = mDelegate;
    later(d, [d, hidden] { d->setExportButtonsHidden(hidden); });
}

void QtWorkerUi::setupUIForWorker(const FileEntryList& items)
{
    KalvioAppDelegate* d = mDelegate;
    andWait(d, [d, items] { d->setupUIForWorker(items); });
}

void QtWorkerUi::cleanupUIForWorker()
{
    KalvioAppDelegate* d = mDelegate;
    andWait(d, [d] { d->cleanupUIForWorker(); });
}

void QtWorkerUi::updateStatusOnMain(const QString& text)
{
    KalvioAppDelegate* d = mDelegate;
    later(d, [d, text] { d->updateStatusOnMain(text); });
}

void QtWorkerUi::rowChanged(const FileEntryPtr& row)
{
    KalvioAppDelegate* d = mDelegate;
    later(d, [d, row] { d->rowChanged(row); });
}

void QtWorkerUi::beep()
{
    KalvioAppDelegate* d = mDelegate;
    later(d, [] { QApplication::beep(); });
}

void QtWorkerUi::forceSelectionUpdate()
{
    KalvioAppDelegate* d = mDelegate;
    andWait(d, [d] { d->forceSelectionUpdate(); });
}
