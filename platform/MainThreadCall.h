// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a function on the thread of a context object (the main thread for
// widgets and the controller), from any thread, in the order of posting, and
// not at all once the context is gone.
//
// Qt's queued calls do the same, but the order they set up between the posting
// and the running thread rests on locks inside Qt, which ThreadSanitizer
// cannot see in Debian's Qt build. Here the hand-off is marked for it, so the
// worker and loader tests run clean under it without hiding real races.
//
// Threads: post() and postAndWait() from any thread; postAndWait() never from
// the context's own thread (it would wait for itself).
#pragma once

#include <QObject>
#include <functional>

namespace kalvio
{

namespace MainThreadCall
{

// Returns at once; `work` runs later on the context's thread.
void post(QObject* context, std::function<void()> work);
// Returns when `work` has run on the context's thread, or has been dropped
// because the context went away.
void postAndWait(QObject* context, std::function<void()> work);

// For other hand-offs through Qt (a thread pool's queue, a thread's end seen
// through QThread::wait): handedOver(token) on the giving thread after it
// wrote what the other reads, takenOver(token) on the taking thread before it
// reads. They only inform ThreadSanitizer; in other builds they do nothing.
void handedOver(const void* token);
void takenOver(const void* token);

} // namespace MainThreadCall

} // namespace kalvio
