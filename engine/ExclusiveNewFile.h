// SPDX-License-Identifier: GPL-3.0-or-later
// A new file that appears under its final name only when it is complete, and
// never in place of anything already there.
//
// The bytes go to an unnamed file in the destination folder (O_TMPFILE), or,
// on file systems without those, to a hidden temporary file there; either way
// the last step is a link within one file system. publishAs() gives the file
// its final name with linkat(2) / link(2), or renameat2(RENAME_NOREPLACE)
// where the file system has no hard links. None of them ever replaces an
// existing name, so a file the user already has is never overwritten, and a
// failure or a crash before publishing leaves no partial file under the final
// name (and with an unnamed file, nothing at all). Paths are bytes as the
// file system takes them.
//
// Threads: one object is used by one thread at a time (any thread).
#pragma once

#include <cstddef>
#include <string>

namespace kalvio::engine
{

class ExclusiveNewFile
{
public:
    enum class Publish { Done, NameTaken, Failed };

    enum class Kind {
        Best,   // unnamed where the file system has unnamed files, else hidden
        Hidden, // always the hidden temporary name (what Best falls back to)
    };

    // Creates the temporary file in `folder`. isOpen() tells whether that
    // worked. While it is written it is readable by its owner alone; finish()
    // gives it its final bits (0666 less the umask, like any new file, unless
    // takeAttributesOf said otherwise).
    explicit ExclusiveNewFile(const std::string& folder, Kind kind = Kind::Best);
    // Removes the temporary file, published or not (a published file keeps its
    // final name).
    ~ExclusiveNewFile();
    ExclusiveNewFile(const ExclusiveNewFile&) = delete;
    ExclusiveNewFile& operator=(const ExclusiveNewFile&) = delete;

    bool isOpen() const { return mFd >= 0; }
    // A path that opens the file for writing by other code (a /proc path for
    // an unnamed file); valid until publishAs() or destruction.
    const std::string& tempPath() const { return mTempPath; }
    // Whether the file has no name of its own until it is published.
    bool isUnnamed() const { return mUnnamed; }
    // What the last failing step met ("" when nothing failed).
    const std::string& error() const { return mError; }

    // Writes all of `size` bytes at the current offset; false (with error())
    // when any write fails.
    bool writeAll(const void* data, size_t size);
    // Flushes the contents to disk; writes through tempPath() by other code
    // must be finished before. Called once.
    bool finish();
    // Gives the finished file the name `finalPath` (in the same folder);
    // NameTaken when anything, even a folder or a dangling link, has it.
    Publish publishAs(const std::string& finalPath);
    // Gives the finished file the name `finalPath` in one step, replacing the
    // file that has it: only for a file of our own (an output written moments
    // ago). An unnamed file first gets a hidden name for that step. False,
    // with error(), when the name cannot be given; the old file then stays.
    bool replaceAs(const std::string& finalPath);

    // Gives the file, when it is finished, the permission bits of the file at
    // `sourcePath` that are also in `modeMask`, within the umask (never set-id
    // or sticky bits, and no group bits when the file's group is not the
    // source's, as a set-group-ID folder makes it), and now, when `withTimes`,
    // its access and modification times. Set through the file's descriptor:
    // no name is followed, so nobody can swap a link in. Call after the last
    // write. A source that cannot be looked at any more leaves the file as it
    // was made (true); false (with error()) when setting fails.
    bool takeAttributesOf(const char* sourcePath, unsigned modeMask, bool withTimes);
    // Marks the file with the extended attribute `name` ("user." names), so
    // that a later run can tell a file it made from one that only shares its
    // name. Before finish(). False where the file system keeps no such
    // attributes; the file is then simply unmarked.
    bool tag(const std::string& name, const std::string& value);
    // Whether `path` is a regular file (not followed through a link) marked
    // with the attribute `name` and the value `value`.
    static bool hasTag(const std::string& path, const std::string& name, const std::string& value);

    // Removes every hidden temporary file of the process (an unnamed file
    // goes by itself when the process ends), and lets no new one start: for
    // the end of a program a signal ends, called from an ordinary thread
    // (see platform/EndingSignals) right before it exits.
    static void removeHiddenTemporaryFiles();

private:
    bool fail(const std::string& what);

    std::string mFolder;
    std::string mTempPath;
    std::string mError;
    int mFd = -1;
    unsigned mMode = 0; // the bits finish() gives the file
    bool mUnnamed = false;
    bool mFinished = false;
    std::string mHiddenName; // the hidden name while it exists; empty for none
};

} // namespace kalvio::engine
