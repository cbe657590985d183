// SPDX-License-Identifier: GPL-3.0-or-later
// A source photo held open for the whole of its turn.
//
// The file is opened once, without blocking (a FIFO named like a photo would
// otherwise wait for a writer forever), and only a regular file of at most
// kMaxSourceBytes is taken. Every reader of the photo's bytes (decoders,
// exiv2, the copy of a kept source) then opens readPath(), which names the
// very file opened here, not whatever has the name by then; and unchanged()
// tells whether the file still holds what was measured when it was opened,
// so that a photo that changes while it is read fails instead of giving a
// wrong or empty output.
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
    // A name that opens this same file (its /proc/self/fd entry), or path()
    // where /proc is not mounted.
    const QString& readPath() const { return mReadPath; }
    // The size when it was opened.
    qint64 size() const { return mSize; }
    int descriptor() const { return mFd; }

    // Whether size and modification time are still those measured at open();
    // else false with the reason in *error.
    bool unchanged(QString* error) const;

    // Reads `size` bytes at `offset` into `data`, however many calls that
    // takes; false at an error or when the file ends early.
    bool readAt(qint64 offset, char* data, qint64 size) const;

private:
    SourceFile() = default;

    std::filesystem::path mPath;
    QString mReadPath;
    qint64 mSize = 0;
    qint64 mModified = 0; // ns
    int mFd = -1;
};

} // namespace kalvio
