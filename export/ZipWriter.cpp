// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/ZipWriter.h"

#include "platform/FilePath.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace kalvio
{

namespace
{

// "Made by" Unix, zip specification 2.0: without the Unix host byte, readers
// ignore the permission bits in the external attributes.
constexpr uLong kVersionMadeBy = (3 << 8) | 20;
// General purpose flag bit 11: the entry name is UTF-8.
constexpr uLong kUtf8NameFlag = 1 << 11;
// Bytes per read; small enough that a read's length always fits the unsigned that minizip takes.
constexpr size_t kChunk = 256 * 1024;

// Closes the descriptor on every return path. A negative fd means nothing was opened. It must not
// be copied, or both copies would close the same descriptor.
struct FdCloser {
    int fd;
    ~FdCloser()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Reads errno, so it belongs right after the call that failed.
QString errnoText(const QString& what)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// Opens without blocking, so a FIFO or device named like the file cannot stall
// the caller, and accepts only a regular file.
int openRegularFile(const std::filesystem::path& path, struct stat& st, QString* error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = errnoText(QStringLiteral("cannot open %1").arg(displayPath(path)));
        return -1;
    }
    // Checking the open descriptor rather than the path means the type, and later the mode, date
    // and size, belong to the very file that is read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = QStringLiteral("not a regular file: %1").arg(displayPath(path));
        ::close(fd);
        return -1;
    }
    return fd;
}

// The zip date is local time in the DOS range 1980..2107; times outside it are
// clamped to its ends rather than wrapped.
tm_zip zipDate(time_t mtime)
{
    struct tm local {
    };
    // tm_year counts from 1900, so 80 is 1980 and 207 is 2107. A time of 0 (1970) becomes 1
    // January 1980, as does one localtime_r cannot convert. Months count from 0, so 11 below is
    // December.
    if (::localtime_r(&mtime, &local) == nullptr || local.tm_year < 80) {
        return tm_zip{0, 0, 0, 1, 0, 1980};
    }
    // The last second is 58 because DOS times go in steps of two seconds.
    if (local.tm_year > 207) {
        return tm_zip{58, 59, 23, 31, 11, 2107};
    }
    // A leap second (60) is held at 59. The year is passed in full, not as an offset.
    return tm_zip{uInt(local.tm_sec > 59 ? 59 : local.tm_sec),
                  uInt(local.tm_min),
                  uInt(local.tm_hour),
                  uInt(local.tm_mday),
                  uInt(local.tm_mon),
                  uInt(local.tm_year + 1900)};
}

zip_fileinfo entryInfo(const struct stat& st)
{
    zip_fileinfo info{};
    info.tmz_date = zipDate(st.st_mtime);
    // Zero makes minizip take the date from tmz_date.
    info.dosDate = 0;
    info.internal_fa = 0;
    // Unix mode bits live in the upper half of the attributes: a regular file with mode 0644 is
    // 0x81A4, stored as 0x81A40000.
    info.external_fa = uLong(st.st_mode & 0xFFFF) << 16;
    return info;
}

// Copies until read reports the end, not until st_size is reached; an empty file ends at the first
// read and gives an empty entry. A read interrupted by a signal is simply repeated.
bool copyInto(zipFile zip, int fd, const std::filesystem::path& filePath, QString* error)
{
    auto buffer = std::make_unique<char[]>(kChunk);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.get(), kChunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            *error = errnoText(QStringLiteral("cannot read %1").arg(displayPath(filePath)));
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (zipWriteInFileInZip(zip, buffer.get(), unsigned(got)) != ZIP_OK) {
            *error = QStringLiteral("cannot write the archive");
            return false;
        }
    }
}

bool addEntry(zipFile zip, int fd, const struct stat& st, const std::filesystem::path& filePath,
              const QByteArray& name, QString* error)
{
    const zip_fileinfo info = entryInfo(st);
    // 0xFFFFFFFF in a 32-bit size field is the marker for zip64, so a file of exactly that size
    // already needs the larger fields.
    const int zip64 = st.st_size >= 0xFFFFFFFFLL ? 1 : 0;
    // Negative window bits ask zlib for raw deflate, which zip entries hold, without zlib's own
    // header.
    if (zipOpenNewFileInZip4_64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                Z_DEFAULT_STRATEGY, nullptr, 0, kVersionMadeBy,
                                isTextFileName(name) ? kUtf8NameFlag : 0, zip64) != ZIP_OK) {
        *error = QStringLiteral("cannot start the archive entry");
        return false;
    }
    const bool copied = copyInto(zip, fd, filePath, error);
    // Closed even after a failed copy, but the copy's error is the one kept, as it came first.
    const bool closed = zipCloseFileInZip(zip) == ZIP_OK;
    if (copied && !closed) {
        *error = QStringLiteral("cannot finish the archive entry");
    }
    return copied && closed;
}

} // namespace

bool ZipWriter::writeSingleFile(const QString& zipPath, const std::filesystem::path& filePath,
                                const QByteArray& entryName, QString* error)
{
    struct stat st {
    };
    // Opened before the archive is created, so an unusable source leaves zipPath untouched.
    const FdCloser source{openRegularFile(filePath, st, error)};
    if (source.fd < 0) {
        return false;
    }
    zipFile zip = zipOpen64(QFile::encodeName(zipPath).constData(), APPEND_STATUS_CREATE);
    if (zip == nullptr) {
        *error = errnoText(QStringLiteral("cannot create %1").arg(zipPath));
        return false;
    }
    const bool added = addEntry(zip, source.fd, st, filePath, entryName, error);
    // zipClose writes the central directory and frees the handle, so it runs whether or not the
    // entry was added.
    const bool closed = zipClose(zip, nullptr) == ZIP_OK;
    if (added && !closed) {
        *error = QStringLiteral("cannot finish the archive %1").arg(zipPath);
    }
    return added && closed;
}

} // namespace kalvio
