// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/SourceFile.h"
#include "imageio/ImageSource.h"
#include "support/TestPhotos.h"

#include <QElapsedTimer>
#include <QFile>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kalvio;
namespace fs = std::filesystem;

namespace
{

QString q(const fs::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

void writeBytes(const fs::path& path, const QByteArray& bytes)
{
    QFile file(q(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace

// What is not a regular photo-sized file is refused at once, with a reason a
// user can act on, and never waited for: a FIFO would otherwise block until
// some writer came, a huge sparse file would be read for minutes.
TEST(SourceFile, RefusesWhatIsNotARegularFileOfAPhotosSize)
{
    test::TempDir tmp;
    const fs::path fifo = tmp.path() / "pipe.jpg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path sparse = tmp.path() / "huge.jpg";
    {
        const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "\xFF\xD8\xFF\xE0", 4), 4);
        ASSERT_EQ(::ftruncate(fd, SourceFile::kMaxSourceBytes + 1), 0);
        ::close(fd);
    }
    writeBytes(tmp.path() / "empty.jpg", {});
    fs::create_directory(tmp.path() / "folder.jpg");
    const fs::path socketPath = tmp.path() / "socket.jpg";
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fs::create_symlink(tmp.path() / "nowhere.jpg", tmp.path() / "dangling.jpg");

    struct Case {
        fs::path path;
        const char* reason;
    };
    const Case cases[] = {
        {fifo, "this is a pipe (FIFO), not an image file"},
        {socketPath, "the file cannot be opened"}, // sockets do not open at all
        {"/dev/zero", "this is a device, not an image file"},
        {tmp.path() / "folder.jpg", "this is a folder, not an image file"},
        {sparse, "the file is larger than 1 GB, more than Kalvio reads"},
        {tmp.path() / "empty.jpg", "the file is empty"},
        {tmp.path() / "missing.jpg", "the file does not exist"},
        {tmp.path() / "dangling.jpg", "the file does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        QElapsedTimer clock;
        clock.start();
        QString error;
        EXPECT_EQ(SourceFile::open(c.path, &error), nullptr);
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.reason))) << error.toStdString();
        // The same through the image source every decoder sits behind.
        QString sourceError;
        EXPECT_EQ(ImageSource::open(c.path, &sourceError), nullptr);
        EXPECT_EQ(sourceError, error);
        EXPECT_LT(clock.elapsed(), 10'000) << "refusing must not wait for the file";
    }
    ::close(sock);
}

// Every later read is of the file as opened, whatever happens to its name;
// and a change to the file itself shows.
TEST(SourceFile, ReadsTheFileAsOpenedAndNoticesChanges)
{
    test::TempDir tmp;
    const fs::path path = tmp.path() / "photo.jpg";
    writeBytes(path, QByteArray("first bytes"));
    QString error;
    const auto file = SourceFile::open(path, &error);
    ASSERT_TRUE(file) << error.toStdString();
    EXPECT_EQ(file->size(), 11);

    // Another file takes the name: reads still see the one opened.
    fs::rename(path, tmp.path() / "moved.jpg");
    writeBytes(path, QByteArray("someone else's"));
    QFile reopened(file->readPath());
    ASSERT_TRUE(reopened.open(QIODevice::ReadOnly));
    EXPECT_EQ(reopened.readAll(), QByteArray("first bytes"));
    char buffer[5] = {};
    ASSERT_TRUE(file->readAt(6, buffer, 5));
    EXPECT_EQ(QByteArray(buffer, 5), QByteArray("bytes"));
    EXPECT_FALSE(file->readAt(8, buffer, 5)) << "reads past the end fail";
    EXPECT_TRUE(file->unchanged(&error)) << "renaming the file is no change of it";

    // The file as opened is shortened.
    ASSERT_EQ(::truncate((tmp.path() / "moved.jpg").c_str(), 3), 0);
    EXPECT_FALSE(file->unchanged(&error));
    EXPECT_EQ(error, QStringLiteral("the file changed while Kalvio was reading it; optimize it "
                                    "again once it is complete"));
}

// Rewritten in place with the same size, the file's new modification time is
// what tells: it counts as changed, and the photo is not kept as new bytes.
// With that time put back nothing tells; but the bytes were read once, when
// the file was opened, and every reader still gets those.
TEST(SourceFile, ARewriteInPlaceIsSeenOrHarmless)
{
    test::TempDir tmp;
    const fs::path path = tmp.path() / "photo.jpg";
    writeBytes(path, QByteArray("first bytes"));
    const timespec past[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), past, 0), 0);
    QString error;
    const auto file = SourceFile::open(path, &error);
    ASSERT_TRUE(file) << error.toStdString();
    {
        // In place: the same file, the same size, other bytes, now's time.
        QFile same(q(path));
        ASSERT_TRUE(same.open(QIODevice::ReadWrite));
        same.write("other bytes");
    }
    EXPECT_EQ(fs::file_size(path), 11u);
    EXPECT_FALSE(file->unchanged(&error));

    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), past, 0), 0);
    EXPECT_TRUE(file->unchanged(&error)) << "nothing tells the change";

    char buffer[11] = {};
    ASSERT_TRUE(file->readAt(0, buffer, 11));
    EXPECT_EQ(QByteArray(buffer, 11), QByteArray("first bytes"));
    QFile reopened(file->readPath());
    ASSERT_TRUE(reopened.open(QIODevice::ReadOnly));
    EXPECT_EQ(reopened.readAll(), QByteArray("first bytes"));
    // Its dates and bits are still the file's own.
    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(file->attributesPath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1'600'000'000);
}
