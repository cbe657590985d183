// SPDX-License-Identifier: GPL-3.0-or-later
// A program started with descriptors 0 to 2 closed gets them back on
// /dev/null, so that no file it opens later takes their numbers (a log line
// for standard error would land in it).
#include "platform/StandardStreams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kalvio;

namespace
{

// In a child: closes `closed` (a bit per descriptor 0..2), opens the streams,
// then opens a file and reports through the exit status: 0 when 0..2 are all
// /dev/null or the test's own and the new file got a number above 2.
int childStatus(unsigned closed)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        struct stat null {
        };
        if (::stat("/dev/null", &null) != 0) {
            ::_exit(10);
        }
        for (int fd = 0; fd <= 2; ++fd) {
            if ((closed & (1u << fd)) != 0) {
                ::close(fd);
            }
        }
        ensureStandardStreamsOpen();
        for (int fd = 0; fd <= 2; ++fd) {
            struct stat st {
            };
            if (::fstat(fd, &st) != 0) {
                ::_exit(20 + fd);
            }
            if ((closed & (1u << fd)) != 0 && st.st_rdev != null.st_rdev) {
                ::_exit(30 + fd);
            }
        }
        const int file = ::open("/dev/zero", O_RDONLY);
        ::_exit(file > 2 ? 0 : 40);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(StandardStreams, ClosedOnesAreOpenedOnDevNullAndOpenOnesKept)
{
    // Every combination of closed descriptors, none to all three.
    for (unsigned closed = 0; closed < 8; ++closed) {
        EXPECT_EQ(childStatus(closed), 0) << "closed mask " << closed;
    }
}
