// SPDX-License-Identifier: GPL-3.0-or-later
// A source photo held open for the whole of its turn.
//
// The file is opened once, without blocking (a FIFO named like a photo would
// otherwise wait for a writer forever), and only a regular file of at most
// kMaxSourceBytes is taken. Its bytes are read once, into sealed memory that
// nothing can change: every reader of the photo's bytes (decoders, exiv2, the
// copy of a kept source) then opens readPath() or calls readAt(), and so sees
// exactly the bytes that were read, whatever happens to the file meanwhile.
// A file that changes while it is read is refused; unchanged() tells
// whether the file still holds what was measured when it was opened, so that
// a photo that changes during its turn fails instead of giving an output of
// a file that no longer is.
//
// Threads: any thread; one object may be read from several threads at once.
#pragma once

#include <QString>
#include <QtGlobal>
#include <filesystem>
#include <memory>

namespace kalvio
{

class SourceFile
{
public:
    // Sources larger than this are refused before a byte is read: a huge or
    // sparse file would otherwise take minutes and gigabytes to fail.
    static constexpr qint64 kMaxSourceBytes = qint64(1) << 30;

    // Null, with the reason in *error, when `path` is missing, not a regular
    // file, unreadable, empty or larger than kMaxSourceBytes.
    static std::shared_ptr<const SourceFile> open(const std::filesystem::path& path,
                                                  QString* error);
    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    // The name it was opened under, as the file system's bytes.
    const std::filesystem::path& path() const { return mPath; }
    // A name that opens the bytes read (the /proc/self/fd entry of their
    // sealed copy), or path() where that cannot be had (no /proc, no
    // memfd_create).
    const QString& readPath() const { return mReadPath; }
    // A name that opens the source file itself, for its dates and permission
    // bits (its /proc/self/fd entry), or path() where /proc is not mounted.
    const QString& attributesPath() const { return mAttributesPath; }
    // The size when it was opened.
    qint64 size() const { return mSize; }
    int descriptor() const { return mFd; }

    // Whether size and modification time are still those measured at open();
    // else false with the reason in *error.
    bool unchanged(QString* error) const;

    // Reads `size` of the bytes read at open(), at `offset`, into `data`;
    // false at an error or past their end.
    bool readAt(qint64 offset, char* data, qint64 size) const;

private:
    SourceFile() = default;

    std::filesystem::path mPath;
    QString mReadPath;
    QString mAttributesPath;
    qint64 mSize = 0;
    qint64 mModified = 0; // ns
    int mFd = -1;
    int mContentFd = -1; // the sealed copy of the bytes read, or -1 (then mFd)
};

} // namespace kalvio
