// SPDX-License-Identifier: GPL-3.0-or-later
// The system log: the one function every diagnostic line of the program goes
// through (the system log). Callable from any thread; lines from several
// threads never interleave.
#pragma once

#include <QString>
#include <functional>

namespace kalvio
{

class SystemLog
{
public:
    using Hook = std::function<void(const QString& line)>;

    // Writes the line to syslog, which journald picks up where it runs
    // (containers often drop it silently), and to standard error unless that
    // is switched off.
    static void write(const QString& line);

    // Whether lines also go to standard error (they do by default). A
    // command-line tool keeps its standard error for what its user must see.
    static void setEchoToStandardError(bool on);

    // Test hook: also hands every line to `hook` (called under the log's lock, so
    // it must not log itself). An empty hook removes it. While a hook is set,
    // nothing goes to syslog, so test runs stay out of the user's journal.
    static void setHook(Hook hook);
};

// Shorthand for SystemLog::write.
inline void systemLog(const QString& line)
{
    SystemLog::write(line);
}

} // namespace kalvio
