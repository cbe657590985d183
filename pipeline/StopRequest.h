// SPDX-License-Identifier: GPL-3.0-or-later
// A request to stop, made on one thread and seen on another (the Stop button
// and the batch it ends). The batch runner reads its flag.
//
// Threads: any.
#pragma once

#include <atomic>

namespace kalvio
{

class StopRequest
{
public:
    void request() { mFlag.store(true); }
    bool requested() const { return mFlag.load(); }
    // What BatchRunner::setStopFlag takes; lives as long as this object.
    const std::atomic<bool>* flag() const { return &mFlag; }

private:
    std::atomic<bool> mFlag{false};
};

} // namespace kalvio
