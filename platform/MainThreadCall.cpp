// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/MainThreadCall.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <future>
#include <memory>

namespace kalvio
{

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace
{

using MainThreadCall::handedOver;
using MainThreadCall::takenOver;

const QEvent::Type kCallEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// The event carries the work; Qt delivers it to the receiver's thread in the
// order events were posted there, and deletes it afterwards.
class CallEvent : public QEvent
{
public:
    CallEvent(QObject* context, std::function<void()> work)
        : QEvent(kCallEvent), mContext(context), mWork(std::move(work))
    {
    }
    void run()
    {
        if (mContext) {
            mWork();
        }
    }

private:
    QPointer<QObject> mContext;
    std::function<void()> mWork;
};

// One receiver per thread that receives calls, living in that thread.
class Receiver : public QObject
{
public:
    bool event(QEvent* event) override
    {
        // Before anything of the event is read: it was made on the posting
        // thread.
        takenOver(event);
        if (event->type() != kCallEvent) {
            return QObject::event(event);
        }
        static_cast<CallEvent*>(event)->run();
        return true;
    }
};

QObject* receiverFor(QObject* context)
{
    // Posting to the context itself would need an event() of every class;
    // a receiver of our own in the context's thread delivers for all of them.
    // It is made on that thread (at first use there) or moved to it.
    static QObject* mainReceiver = [] {
        auto* receiver = new Receiver;
        receiver->moveToThread(QCoreApplication::instance()->thread());
        return receiver;
    }();
    if (context->thread() == mainReceiver->thread()) {
        return mainReceiver;
    }
    return context; // a context on another thread: Qt's own queue, unmarked
}

} // namespace

namespace MainThreadCall
{

void handedOver(const void* token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(token));
#else
    (void)token;
#endif
}

void takenOver(const void* token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(token));
#else
    (void)token;
#endif
}

void post(QObject* context, std::function<void()> work)
{
    if (context == nullptr || QCoreApplication::instance() == nullptr) {
        return;
    }
    QObject* receiver = receiverFor(context);
    if (receiver == context) {
        QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
        return;
    }
    auto* event = new CallEvent(context, std::move(work));
    handedOver(event);
    QCoreApplication::postEvent(receiver, event);
}

void postAndWait(QObject* context, std::function<void()> work)
{
    std::promise<void> done;
    std::future<void> ran = done.get_future();
    // The promise is kept whether the work runs or is dropped with its
    // context: the last owner of the guard, the event or this function,
    // keeps it when it lets go.
    std::shared_ptr<void> guard(nullptr, [&done](void*) { done.set_value(); });
    post(context, [work = std::move(work), guard]() mutable { work(); });
    guard.reset();
    ran.wait();
}

} // namespace MainThreadCall

} // namespace kalvio
