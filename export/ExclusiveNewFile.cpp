#include "ExclusiveNewFile.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// File systems without hard links (FAT, some network and FUSE mounts) answer
// link() with one of these.
bool noHardLinks(int err)
{
    return err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == EXDEV || err == EMLINK;
}

} // namespace

ExclusiveNewFile::ExclusiveNewFile(const QString& folder)
{
    QByteArray pattern = QFile::encodeName(folder + QStringLiteral("/.kalvio-new-XXXXXX"));
    mFd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (mFd < 0) {
        fail(QStringLiteral("cannot create a file in %1").arg(folder));
        return;
    }
    mTempPath = QFile::decodeName(pattern);
    // mkostemp creates 0600; the result should have the mode any new file gets.
    ::fchmod(mFd, 0666 & ~processUmask());
}

ExclusiveNewFile::~ExclusiveNewFile()
{
    if (mFd >= 0) {
        ::close(mFd);
    }
    if (!mTempPath.isEmpty()) {
        ::unlink(QFile::encodeName(mTempPath).constData());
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
            return fail(QStringLiteral("cannot write %1").arg(mTempPath));
        }
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

bool ExclusiveNewFile::finish()
{
    if (mFd < 0) {
        return fail(QStringLiteral("no file to finish"));
    }
    const bool synced = ::fsync(mFd) == 0;
    const int syncErr = errno;
    const bool closed = ::close(mFd) == 0;
    mFd = -1;
    if (!synced) {
        errno = syncErr;
    }
    return (synced && closed) || fail(QStringLiteral("cannot store %1").arg(mTempPath));
}

ExclusiveNewFile::Publish ExclusiveNewFile::publishAs(const QString& finalPath)
{
    if (mTempPath.isEmpty() || mFd >= 0) {
        fail(QStringLiteral("file not finished"));
        return Publish::Failed;
    }
    const QByteArray from = QFile::encodeName(mTempPath);
    const QByteArray to = QFile::encodeName(finalPath);
    if (::link(from.constData(), to.constData()) == 0) {
        return Publish::Done;
    }
    if (errno == EEXIST) {
        return Publish::NameTaken;
    }
    if (noHardLinks(errno) &&
        ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        mTempPath.clear(); // the temporary name is gone with the rename
        return Publish::Done;
    }
    if (errno == EEXIST) {
        return Publish::NameTaken;
    }
    fail(QStringLiteral("cannot name the file %1").arg(finalPath));
    return Publish::Failed;
}

bool ExclusiveNewFile::fail(const QString& what)
{
    mError = what + QStringLiteral(": ") + errnoText(errno);
    return false;
}
