// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/EndingSignals.h"

#include "engine/ExclusiveNewFile.h"

#include <csignal>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace kalvio
{

void removeTemporaryFilesOnEndingSignals()
{
    sigset_t endings;
    sigemptyset(&endings);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {
        };
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
            continue;
        }
        sigaddset(&endings, signal);
    }
    // Blocked here and so in every thread started from now on: one thread of
    // our own takes them and ends the program in ordinary code, where it may
    // wait until no other thread is between making a hidden name and
    // entering it in the list.
    ::pthread_sigmask(SIG_BLOCK, &endings, nullptr);
    std::thread([endings] {
        int signal = 0;
        if (::sigwait(&endings, &signal) != 0) {
            return;
        }
        engine::ExclusiveNewFile::removeHiddenTemporaryFiles();
        ::_exit(128 + signal);
    }).detach();
}

} // namespace kalvio
