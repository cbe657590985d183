// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/EndingSignals.h"

#include "engine/ExclusiveNewFile.h"

#include <csignal>
#include <unistd.h>

namespace kalvio
{
namespace
{

extern "C" void removeTemporaryFilesAndExit(int signal)
{
    engine::ExclusiveNewFile::removeHiddenTemporaryFiles();
    ::_exit(128 + signal);
}

} // namespace

void removeTemporaryFilesOnEndingSignals()
{
    struct sigaction action {
    };
    action.sa_handler = removeTemporaryFilesAndExit;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&action.sa_mask, signal);
    }
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {
        };
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace kalvio
