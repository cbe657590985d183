// SPDX-License-Identifier: GPL-3.0-or-later
// For tests: while an instance lives, every line handed to the system log is
// also kept here, so a test can assert on the exact texts the program writes.
// Only one instance may live at a time.
#pragma once

#include <QString>
#include <QStringList>
#include <mutex>

namespace kalvio
{

class SystemLogCapture
{
public:
    SystemLogCapture();
    ~SystemLogCapture();
    SystemLogCapture(const SystemLogCapture&) = delete;
    SystemLogCapture& operator=(const SystemLogCapture&) = delete;

    QStringList lines() const;
    int count(const QString& line) const;
    bool contains(const QString& line) const { return count(line) > 0; }
    void clear();

private:
    mutable std::mutex mMutex;
    QStringList mLines;
};

} // namespace kalvio
