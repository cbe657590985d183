// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QtWorkerUi.h"

#include "app/AppController.h"
#include "platform/MainThreadCall.h"

#include <QApplication>

namespace kalvio
{

namespace
{

template <typename F> void later(AppController* delegate, F&& work)
{
    if (delegate != nullptr) {
        MainThreadCall::post(delegate, std::forward<F>(work));
    }
}

template <typename F> void andWait(AppController* delegate, F&& work)
{
    if (delegate != nullptr) {
        MainThreadCall::postAndWait(delegate, std::forward<F>(work));
    }
}

} // namespace

void QtWorkerUi::setExportButtonsHidden(bool hidden)
{
    AppController* d = mDelegate;
    later(d, [d, hidden] { d->setExportButtonsHidden(hidden); });
}

void QtWorkerUi::appendBatchRows(const FileEntryList& items)
{
    AppController* d = mDelegate;
    andWait(d, [d, items] { d->appendBatchRows(items); });
}

void QtWorkerUi::reloadRows()
{
    AppController* d = mDelegate;
    andWait(d, [d] { d->reloadRows(); });
}

void QtWorkerUi::showStatus(const QString& text)
{
    AppController* d = mDelegate;
    later(d, [d, text] { d->showStatus(text); });
}

void QtWorkerUi::rowChanged(const FileEntryPtr& row)
{
    AppController* d = mDelegate;
    later(d, [d, row] { d->rowChanged(row); });
}

void QtWorkerUi::beep()
{
    AppController* d = mDelegate;
    later(d, [] { QApplication::beep(); });
}

void QtWorkerUi::showProgress(int done, int total, double secondsLeft)
{
    AppController* d = mDelegate;
    later(d, [d, done, total, secondsLeft] { d->showProgress(done, total, secondsLeft); });
}

void QtWorkerUi::refreshSelection()
{
    AppController* d = mDelegate;
    andWait(d, [d] { d->refreshSelection(); });
}

} // namespace kalvio
