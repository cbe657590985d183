// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/EndingSignals.h"

#include "engine/ExclusiveNewFile.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace kalvio
{
namespace
{

int gWakeUp = -1; // the write end of the pipe the ending thread waits on

// All a handler may do: hand the signal's number on. No signal is blocked
// anywhere, so programs Kalvio starts get the usual mask.
extern "C" void handOn(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(gWakeUp, &number, 1);
    errno = saved;
}

} // namespace

void removeTemporaryFilesOnEndingSignals()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return;
    }
    gWakeUp = fds[1];
    // The end of the program happens here, in ordinary code: it waits until no
    // other thread is between making a hidden name and entering it in the
    // list, whatever thread the signal came to.
    std::thread([in = fds[0]] {
        unsigned char number = 0;
        ssize_t n = 0;
        do {
            n = ::read(in, &number, 1);
        } while (n < 0 && errno == EINTR);
        if (n != 1) {
            return;
        }
        engine::ExclusiveNewFile::removeHiddenTemporaryFiles();
        ::_exit(128 + number);
    }).detach();
    struct sigaction action {
    };
    action.sa_handler = handOn;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {
        };
        // A signal ignored by whoever started us (nohup) stays ignored.
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace kalvio
