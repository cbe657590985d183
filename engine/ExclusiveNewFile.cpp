// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ExclusiveNewFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kalvio::engine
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

// An unnamed file is linked through its /proc entry, which needs /proc.
bool canLinkUnnamedFiles()
{
    static const bool procMounted = [] {
        struct stat st {
        };
        return ::stat("/proc/self/fd", &st) == 0 && S_ISDIR(st.st_mode);
    }();
    return procMounted;
}

// The hidden temporary names alive in the process, for removal when a signal
// ends it. A name is made and entered under the lock, and leaves the list
// under it when it goes, so the removal (which takes the lock and keeps it)
// never misses one that is being made on another thread.
std::mutex gHiddenLock;
std::set<std::string>& hiddenNames()
{
    static std::set<std::string> names;
    return names;
}

} // namespace

void ExclusiveNewFile::removeHiddenTemporaryFiles()
{
    // Never unlocked: the process is ending, and no new name may start.
    gHiddenLock.lock();
    for (const std::string& name : hiddenNames()) {
        ::unlink(name.c_str());
    }
    hiddenNames().clear();
}

ExclusiveNewFile::ExclusiveNewFile(const std::string& folder, Kind kind)
    : mFolder(folder.empty() ? std::string(".") : folder), mMode(0666 & ~processUmask())
{
    // An unnamed file in the folder: whatever happens before publishing, even
    // a kill or a power cut, leaves nothing behind, not even a hidden file.
    if (kind == Kind::Best && canLinkUnnamedFiles()) {
        mFd = ::open(mFolder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (mFd >= 0) {
            mUnnamed = true;
            mTempPath = "/proc/self/fd/" + std::to_string(mFd);
            return;
        }
    }
    // File systems without unnamed files (FAT, many network and FUSE mounts):
    // a hidden name, removed again, also when a signal ends the program (see
    // removeHiddenTemporaryFiles): made and entered in one step.
    std::string pattern = mFolder + "/.kalvio-new-XXXXXX";
    {
        const std::lock_guard lock(gHiddenLock);
        mFd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (mFd >= 0) {
            mTempPath = pattern;
            mHiddenName = pattern;
            hiddenNames().insert(pattern);
        }
    }
    if (mFd < 0) {
        fail("cannot create a file in " + mFolder);
        return;
    }
    // mkostemp creates 0600, and so the file stays while it is written: on a
    // file system without unnamed files, anybody watching the folder could
    // otherwise read a private photo's copy through its hidden name. Its
    // final bits come in finish(), just before it gets its name.
}

bool ExclusiveNewFile::takeAttributesOf(const char* sourcePath, unsigned modeMask, bool withTimes)
{
    struct stat source {
    };
    if (::stat(sourcePath, &source) != 0) {
        return true;
    }
    auto mode = static_cast<mode_t>(source.st_mode & modeMask & 0777) & ~processUmask();
    // A folder that hands its own group to new files (set-group-ID) would let
    // that group read what only the source's group may: its bits go then.
    struct stat self {
    };
    if (::fstat(mFd, &self) != 0) {
        return fail("cannot look at the new file");
    }
    if (self.st_gid != source.st_gid) {
        mode &= ~static_cast<mode_t>(070);
    }
    mMode = mode;
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    if (withTimes && ::futimens(mFd, times) != 0) {
        return fail("cannot set the dates of the new file");
    }
    return true;
}

ExclusiveNewFile::~ExclusiveNewFile()
{
    if (mFd >= 0) {
        ::close(mFd);
    }
    if (!mHiddenName.empty()) {
        const std::lock_guard lock(gHiddenLock);
        ::unlink(mHiddenName.c_str());
        hiddenNames().erase(mHiddenName);
        mHiddenName.clear();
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
            return fail("cannot write a new file in " + mFolder);
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool ExclusiveNewFile::finish()
{
    if (mFd < 0 || mFinished) {
        return fail("no file to finish");
    }
    mFinished = true;
    if (::fchmod(mFd, mMode) != 0) {
        return fail("cannot set the permissions of the new file");
    }
    const bool synced = ::fsync(mFd) == 0;
    if (!synced) {
        return fail("cannot store a new file in " + mFolder);
    }
    // An unnamed file is reached only through its descriptor until it is
    // linked, so that one stays open.
    if (mUnnamed) {
        return true;
    }
    const bool closed = ::close(mFd) == 0;
    mFd = -1;
    return closed || fail("cannot store a new file in " + mFolder);
}

ExclusiveNewFile::Publish ExclusiveNewFile::publishAs(const std::string& finalPath)
{
    if (mTempPath.empty() || !mFinished) {
        errno = EINVAL;
        fail("file not finished");
        return Publish::Failed;
    }
    if (mUnnamed) {
        if (::linkat(AT_FDCWD, mTempPath.c_str(), AT_FDCWD, finalPath.c_str(), AT_SYMLINK_FOLLOW) ==
            0) {
            return Publish::Done;
        }
        if (errno == EEXIST) {
            return Publish::NameTaken;
        }
        fail("cannot name the file " + finalPath);
        return Publish::Failed;
    }
    if (::link(mTempPath.c_str(), finalPath.c_str()) == 0) {
        return Publish::Done;
    }
    if (errno == EEXIST) {
        return Publish::NameTaken;
    }
    if (noHardLinks(errno)) {
        const std::lock_guard lock(gHiddenLock);
        if (::renameat2(AT_FDCWD, mTempPath.c_str(), AT_FDCWD, finalPath.c_str(),
                        RENAME_NOREPLACE) == 0) {
            // The temporary name is gone with the rename.
            hiddenNames().erase(mHiddenName);
            mHiddenName.clear();
            mTempPath.clear();
            return Publish::Done;
        }
    }
    if (errno == EEXIST) {
        return Publish::NameTaken;
    }
    fail("cannot name the file " + finalPath);
    return Publish::Failed;
}

bool ExclusiveNewFile::replaceAs(const std::string& finalPath)
{
    if (mTempPath.empty() || !mFinished) {
        errno = EINVAL;
        return fail("file not finished");
    }
    if (mUnnamed) {
        // rename(2) needs a name to move: a free hidden one, entered in the
        // list of hidden names while it exists, like any other.
        const std::lock_guard lock(gHiddenLock);
        std::string hidden;
        for (int attempt = 0; attempt < 100 && hidden.empty(); ++attempt) {
            std::string candidate = mFolder + "/.kalvio-new-XXXXXX";
            const int fd = ::mkostemp(candidate.data(), O_CLOEXEC);
            if (fd < 0) {
                return fail("cannot name a new file in " + mFolder);
            }
            ::close(fd);
            ::unlink(candidate.c_str());
            if (::linkat(AT_FDCWD, mTempPath.c_str(), AT_FDCWD, candidate.c_str(),
                         AT_SYMLINK_FOLLOW) == 0) {
                hidden = candidate;
                hiddenNames().insert(hidden);
            } else if (errno != EEXIST) {
                return fail("cannot name a new file in " + mFolder);
            }
        }
        if (hidden.empty()) {
            errno = EEXIST;
            return fail("cannot name a new file in " + mFolder);
        }
        const bool renamed = ::rename(hidden.c_str(), finalPath.c_str()) == 0;
        const int err = errno;
        if (!renamed) {
            ::unlink(hidden.c_str());
        }
        hiddenNames().erase(hidden);
        if (!renamed) {
            errno = err;
            return fail("cannot name the file " + finalPath);
        }
        return true;
    }
    {
        const std::lock_guard lock(gHiddenLock);
        if (::rename(mTempPath.c_str(), finalPath.c_str()) != 0) {
            return fail("cannot name the file " + finalPath);
        }
        // The temporary name is gone with the rename.
        hiddenNames().erase(mHiddenName);
        mHiddenName.clear();
        mTempPath.clear();
    }
    return true;
}

bool ExclusiveNewFile::tag(const std::string& name, const std::string& value)
{
    if (mFd < 0 || mFinished) {
        errno = EINVAL;
        return fail("file not open");
    }
    if (::fsetxattr(mFd, name.c_str(), value.data(), value.size(), 0) != 0) {
        return fail("cannot mark a new file in " + mFolder);
    }
    return true;
}

bool ExclusiveNewFile::hasTag(const std::string& path, const std::string& name,
                              const std::string& value)
{
    struct stat st {
    };
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    std::string stored(value.size() + 1, '\0');
    const ssize_t size = ::lgetxattr(path.c_str(), name.c_str(), stored.data(), stored.size());
    return size >= 0 && static_cast<size_t>(size) == value.size() &&
           stored.compare(0, value.size(), value) == 0;
}

bool ExclusiveNewFile::fail(const std::string& what)
{
    mError = what + ": " + std::strerror(errno);
    return false;
}

} // namespace kalvio::engine
