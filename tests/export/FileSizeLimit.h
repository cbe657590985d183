// SPDX-License-Identifier: GPL-3.0-or-later
// For tests: while an object lives, files this process writes cannot grow
// beyond `bytes` (RLIMIT_FSIZE), so a write fails part-way as on a full disk.
// SIGXFSZ is ignored meanwhile so the failing write returns EFBIG instead of
// ending the process.
#pragma once

#include <csignal>
#include <sys/resource.h>

namespace kalvio::test
{

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &mSaved);
        mSavedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = mSaved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &mSaved);
        std::signal(SIGXFSZ, mSavedHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit mSaved{};
    void (*mSavedHandler)(int) = SIG_DFL;
};

} // namespace kalvio::test
