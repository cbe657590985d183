#include "ExclusiveNewFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalvio
{
namespace
{

// umask(2) would change the mask for every thread while it is read; the
// kernel reports it in /proc without touching it.
mode_t processUmask()
{
    static const mode_t mask = [] {
        mode_t value = 022;
        if (FILE* status = std::fopen("/proc/self/status", "re")) {
            char line[256];
            while (std::fgets(line, sizeof line, status) != nullptr) {
                unsigned int parsed = 0;
                if (std::sscanf(line, "Umask: %o", &parsed) == 1) {
                    value = static_cast<mode_t>(parsed);
                    break;
                }
            }
            std::fclose(status);
        }
        return value;
    }();
    return mask;
}

// File systems without hard links (FAT, some network and FUSE mounts) answer
// link() with one of these.
bool noHardLinks(int err)
{
    return err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == EXDEV || err == EMLINK;
}

} // namespace

ExclusiveNewFile::ExclusiveNewFile(const std::string& folder)
{
    std::string pattern = (folder.empty() ? std::string(".") : folder) + "/.kalvio-new-XXXXXX";
    mFd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (mFd < 0) {
        fail("cannot create a file in " + folder);
        return;
    }
    mTempPath = pattern;
    // mkostemp creates 0600; the result should have the mode any new file gets.
    ::fchmod(mFd, 0666 & ~processUmask());
}

ExclusiveNewFile::~ExclusiveNewFile()
{
    if (mFd >= 0) {
        ::close(mFd);
    }
    if (!mTempPath.empty()) {
        ::unlink(mTempPath.c_str());
    }
}

bool ExclusiveNewFile::writeAll(const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(mFd, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return fail("cannot write " + mTempPath);
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool ExclusiveNewFile::finish()
{
    if (mFd < 0) {
        return fail("no file to finish");
    }
    const bool synced = ::fsync(mFd) == 0;
    const int syncErr = errno;
    const bool closed = ::close(mFd) == 0;
    mFd = -1;
    if (!synced) {
        errno = syncErr;
    }
    return (synced && closed) || fail("cannot store " + mTempPath);
}

ExclusiveNewFile::Publish ExclusiveNewFile::publishAs(const std::string& finalPath)
{
    if (mTempPath.empty() || mFd >= 0) {
        fail("file not finished");
        return Publish::Failed;
    }
    if (::link(mTempPath.c_str(), finalPath.c_str()) == 0) {
        return Publish::Done;
    }
    if (errno == EEXIST) {
        return Publish::NameTaken;
    }
    if (noHardLinks(errno) && ::renameat2(AT_FDCWD, mTempPath.c_str(), AT_FDCWD, finalPath.c_str(),
                                          RENAME_NOREPLACE) == 0) {
        mTempPath.clear(); // the temporary name is gone with the rename
        return Publish::Done;
    }
    if (errno == EEXIST) {
        return Publish::NameTaken;
    }
    fail("cannot name the file " + finalPath);
    return Publish::Failed;
}

bool ExclusiveNewFile::fail(const std::string& what)
{
    mError = what + ": " + std::strerror(errno);
    return false;
}

} // namespace kalvio
