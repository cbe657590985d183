// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/SourceFile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalvio
{
namespace
{

bool fail(QString* error, const QString& text)
{
    if (error != nullptr) {
        *error = text;
    }
    return false;
}

qint64 nanoseconds(const struct timespec& t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

bool procMounted()
{
    static const bool mounted = [] {
        struct stat st {
        };
        return ::stat("/proc/self/fd", &st) == 0 && S_ISDIR(st.st_mode);
    }();
    return mounted;
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return QStringLiteral("this is a folder, not an image file");
    }
    if (S_ISFIFO(mode)) {
        return QStringLiteral("this is a pipe (FIFO), not an image file");
    }
    if (S_ISSOCK(mode)) {
        return QStringLiteral("this is a socket, not an image file");
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return QStringLiteral("this is a device, not an image file");
    }
    return QStringLiteral("this is not a regular file");
}

} // namespace

std::shared_ptr<const SourceFile> SourceFile::open(const std::filesystem::path& path,
                                                   QString* error)
{
    // O_NONBLOCK: opening a FIFO waits for a writer otherwise. Regular files
    // ignore the flag for reads.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) {
            fail(error, QStringLiteral("the file does not exist"));
        } else {
            fail(error, QStringLiteral("the file cannot be opened: %1").arg(systemError(err)));
        }
        return nullptr;
    }
    std::shared_ptr<SourceFile> file(new SourceFile());
    file->mFd = fd;
    struct stat st {
    };
    if (::fstat(fd, &st) != 0) {
        fail(error, QStringLiteral("the file cannot be opened: %1").arg(systemError(errno)));
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        fail(error, kindOf(st.st_mode));
        return nullptr;
    }
    if (st.st_size == 0) {
        fail(error, QStringLiteral("the file is empty"));
        return nullptr;
    }
    if (st.st_size > kMaxSourceBytes) {
        fail(error, QStringLiteral("the file is larger than %1 GB, more than Kalvio reads")
                        .arg(kMaxSourceBytes >> 30));
        return nullptr;
    }
    file->mPath = path;
    file->mReadPath = procMounted() ? QStringLiteral("/proc/self/fd/%1").arg(fd)
                                    : QFile::decodeName(QByteArray::fromStdString(path.native()));
    file->mSize = st.st_size;
    file->mModified = nanoseconds(st.st_mtim);
    return file;
}

SourceFile::~SourceFile()
{
    if (mFd >= 0) {
        ::close(mFd);
    }
}

bool SourceFile::unchanged(QString* error) const
{
    struct stat st {
    };
    if (::fstat(mFd, &st) != 0) {
        return fail(error, QStringLiteral("the file cannot be read: %1").arg(systemError(errno)));
    }
    // Not the change time: renaming, linking or a chmod changes that, and the
    // bytes stay the ones measured.
    if (st.st_size != mSize || nanoseconds(st.st_mtim) != mModified) {
        return fail(error, QStringLiteral("the file changed while Kalvio was reading it; "
                                          "optimize it again once it is complete"));
    }
    return true;
}

bool SourceFile::readAt(qint64 offset, char* data, qint64 size) const
{
    while (size > 0) {
        const ssize_t n = ::pread(mFd, data, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        offset += n;
        size -= n;
    }
    return true;
}

} // namespace kalvio
