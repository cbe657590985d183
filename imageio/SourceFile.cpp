// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/SourceFile.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kalvio
{
namespace
{

// Opens a source photo and pins down its bytes: the opened descriptor is checked, its contents are
// copied into a sealed memfd, and size and modification time are compared again after the copy.
// Without /proc or sealed memory the object still works, and its readers go to the source file
// itself. Once stored in the object, both descriptors are closed by the destructor, on early
// returns too. Failures leave a sentence for the user in *error, which may be null.
bool fail(QString* error, const QString& text)
{
    if (error != nullptr) {
        *error = text;
    }
    return false;
}

// Whole nanoseconds, so that two writes within the same second can still be told apart: 2 s and 5
// ns give 2'000'000'005.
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
    // Asked once and kept for the life of the process. Other threads wait while a local static is
    // set up, so open() may run on several at once.
    static const bool mounted = [] {
        struct stat st {
        };
        return ::stat("/proc/self/fd", &st) == 0 && S_ISDIR(st.st_mode);
    }();
    return mounted;
}

// Called only for modes that failed S_ISREG, so the last text covers a kind none of the tests
// knows.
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

const QString kChangedWhileRead =
    QStringLiteral("the file changed while Kalvio was reading it; optimize it again once it is "
                   "complete");

bool writeAll(int fd, const char* data, size_t size)
{
    // write() may take less than it was offered: of 100 bytes with 60 taken, data moves on by 60
    // and 40 remain for the next turn.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero counts as a failure as well, since a write that takes nothing could keep the loop
        // going forever.
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// open() decides what each outcome means: NoSealedMemory falls back to the file itself, while
// ShortRead and ReadFailed refuse it.
enum class Copied {
    Done,
    NoSealedMemory, // the system has none to give: the file is read where it is
    ShortRead,      // the file ended before its size: it changed meanwhile
    ReadFailed,     // errno says why
};

// Reads the `size` bytes of `fd` into sealed memory, whose bytes no one can
// change any more: its descriptor in *memory when Done.
Copied readIntoSealedMemory(int fd, qint64 size, int* memory)
{
    *memory = ::memfd_create("kalvio-source", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (*memory < 0) {
        return Copied::NoSealedMemory;
    }
    const auto failed = [memory](Copied why) {
        // close() may overwrite errno, from which open() builds its text for ReadFailed, so it is
        // saved and put back. The -1 keeps the destructor from closing the same number again and
        // sends readAt() to mFd.
        const int err = errno;
        ::close(*memory);
        *memory = -1;
        errno = err;
        return why;
    };
    // At most 1 MiB at a time, and no more than the file needs: a 10-byte file gets a 10-byte
    // buffer.
    std::vector<char> buffer(size_t(std::min<qint64>(size, qint64(1) << 20)));
    for (qint64 offset = 0; offset < size;) {
        // Asking for no more than size - offset keeps bytes appended meanwhile out of the copy.
        const ssize_t n =
            ::pread(fd, buffer.data(),
                    size_t(std::min<qint64>(qint64(buffer.size()), size - offset)), off_t(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n == 0) {
            return failed(Copied::ShortRead);
        }
        if (n < 0) {
            return failed(Copied::ReadFailed);
        }
        // A copy that cannot be stored says nothing against the file, so this leads to the
        // fallback and not to a refusal.
        if (!writeAll(*memory, buffer.data(), size_t(n))) {
            return failed(Copied::NoSealedMemory);
        }
        offset += n;
    }
    // Sealing has to follow the last write, because F_SEAL_WRITE stops writes through this
    // descriptor too. F_SEAL_SEAL then fixes the set of seals.
    if (::fcntl(*memory, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) !=
        0) {
        return failed(Copied::NoSealedMemory);
    }
    return Copied::Done;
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
    // The object takes over fd here, so the returns below need no close(). The constructor is
    // private, which rules out std::make_shared.
    std::shared_ptr<SourceFile> file(new SourceFile());
    file->mFd = fd;
    struct stat st {
    };
    // Measured on the descriptor and not the path, so the checks hold for the file that was opened
    // even if its name now leads to another.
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
    file->mSize = st.st_size;
    file->mModified = nanoseconds(st.st_mtim);
    const QString byName = QFile::decodeName(QByteArray::fromStdString(path.native()));
    // This name works only in this process and only while the object keeps fd open.
    file->mAttributesPath = procMounted() ? QStringLiteral("/proc/self/fd/%1").arg(fd) : byName;
    file->mReadPath = file->mAttributesPath;
    // Without /proc a sealed copy would have no name to open it by, so none is made.
    if (!procMounted()) {
        return file;
    }
    switch (readIntoSealedMemory(fd, st.st_size, &file->mContentFd)) {
    case Copied::Done:
        break;
    // mContentFd is -1 here, so readAt() and readPath() both lead to the source file.
    case Copied::NoSealedMemory:
        return file;
    case Copied::ShortRead:
        fail(error, kChangedWhileRead);
        return nullptr;
    case Copied::ReadFailed:
        fail(error, QStringLiteral("the file cannot be read: %1").arg(systemError(errno)));
        return nullptr;
    }
    // Changed while it was read: the bytes may be of neither version.
    if (!file->unchanged(nullptr)) {
        fail(error, kChangedWhileRead);
        return nullptr;
    }
    file->mReadPath = QStringLiteral("/proc/self/fd/%1").arg(file->mContentFd);
    return file;
}

SourceFile::~SourceFile()
{
    if (mContentFd >= 0) {
        ::close(mContentFd);
    }
    if (mFd >= 0) {
        ::close(mFd);
    }
}

bool SourceFile::unchanged(QString* error) const
{
    // This asks the source's descriptor, not the copy. A new file renamed over the old name
    // therefore goes unnoticed, as the opened one is still what it was.
    struct stat st {
    };
    if (::fstat(mFd, &st) != 0) {
        return fail(error, QStringLiteral("the file cannot be read: %1").arg(systemError(errno)));
    }
    // Not the change time: renaming, linking or a chmod changes that, and the
    // bytes stay the ones measured.
    if (st.st_size != mSize || nanoseconds(st.st_mtim) != mModified) {
        return fail(error, kChangedWhileRead);
    }
    return true;
}

bool SourceFile::readAt(qint64 offset, char* data, qint64 size) const
{
    while (size > 0) {
        // pread() uses no shared file position, which lets several threads read one object at
        // once.
        const ssize_t n =
            ::pread(mContentFd >= 0 ? mContentFd : mFd, data, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the bytes have ended. The call then fails as a whole, although data may
        // already hold the first part of the range.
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
