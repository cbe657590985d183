// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemLog.h"

#include <QDateTime>
#include <cstdio>
#include <mutex>
#include <unistd.h>

#if __has_include(<syslog.h>)
#include <syslog.h>
// Without the header, writeSyslog drops its line, which then reaches standard error at most.
#define KALVIO_HAVE_SYSLOG 1
#endif

namespace kalvio
{

namespace
{

std::mutex gLogMutex;
SystemLog::Hook gHook;
bool gSyslogOpen = false;
bool gEchoToStandardError = true;

void writeStderr(const QByteArray& line)
{
    const QByteArray stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
    std::fprintf(stderr, "%s Kalvio[%d] %s\n", stamp.constData(), static_cast<int>(::getpid()),
                 line.constData());
    std::fflush(stderr);
}

void writeSyslog(const QByteArray& line)
{
#ifdef KALVIO_HAVE_SYSLOG
    // Read and set without a lock of its own: write() already holds gLogMutex here. Once set, the
    // flag keeps openlog from being called again.
    if (!gSyslogOpen) {
        ::openlog("Kalvio", LOG_PID, LOG_USER);
        gSyslogOpen = true;
    }
    ::syslog(LOG_NOTICE, "%s", line.constData());
#else
    (void)line;
#endif
}

} // namespace

void SystemLog::write(const QString& line)
{
    // Converted before the lock is taken, so other threads wait only for the output itself.
    const QByteArray utf8 = line.toUtf8();
    std::lock_guard lock(gLogMutex);
    if (gEchoToStandardError) {
        writeStderr(utf8);
    }
    if (gHook) {
        gHook(line);
    } else {
        writeSyslog(utf8);
    }
}

void SystemLog::setEchoToStandardError(bool on)
{
    std::lock_guard lock(gLogMutex);
    gEchoToStandardError = on;
}

void SystemLog::setHook(Hook hook)
{
    std::lock_guard lock(gLogMutex);
    // Taking the lock waits for a hook that is still running, so the old one is no longer being
    // called once this returns.
    gHook = std::move(hook);
}

} // namespace kalvio
