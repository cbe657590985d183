// SPDX-License-Identifier: GPL-3.0-or-later
// Writing into a folder on a file system without unnamed files (FUSE here;
// NFS, SMB and FAT alike): the hidden temporary that then has a name is
// its owner's alone until it is finished, and what stays is the output
// alone, with its source's bits.
#include "support/FuseFolder.h"
#include "engine/ExclusiveNewFile.h"
#include "pipeline/BatchRunner.h"
#include "support/FolderListing.h"
#include "support/TestPhotos.h"

#include <QImage>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kalvio;

namespace fs = std::filesystem;

namespace
{

mode_t modeOf(const fs::path& path)
{
    struct stat st {
    };
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

TEST(FuseFolder, ATemporaryIsPrivateUntilItIsFinished)
{
    test::FuseFolder fuse;
    if (!fuse.mounted()) {
        GTEST_SKIP() << fuse.whyNot();
    }
    const fs::path source = fuse.backing() / "shared.jpg";
    std::ofstream(source) << "a photo";
    ::chmod(source.c_str(), 0644);
    const mode_t mask = ::umask(022);
    ::umask(mask);

    {
        engine::ExclusiveNewFile file(fuse.path().string());
        ASSERT_TRUE(file.isOpen()) << file.error();
        EXPECT_FALSE(file.isUnnamed()) << "FUSE has no unnamed files";
        ASSERT_TRUE(file.writeAll("bytes", 5));
        ASSERT_TRUE(file.takeAttributesOf(source.c_str(), 0666, false));
        EXPECT_EQ(modeOf(file.tempPath()), 0600u) << "readable by others while written";
        ASSERT_TRUE(file.finish());
        ASSERT_EQ(file.publishAs((fuse.path() / "out.jpg").string()),
                  engine::ExclusiveNewFile::Publish::Done)
            << file.error();
    }
    EXPECT_EQ(modeOf(fuse.path() / "out.jpg"), 0644u & ~mask);
    EXPECT_EQ(test::listFolder(fuse.backing()),
              (std::vector<std::string>{"out.jpg", "shared.jpg"}));
}

// A private photo, written anew and kept as a copy, stays private in the
// FUSE folder, and no hidden temporary is left beside the outputs.
TEST(FuseFolder, PrivatePhotosStayPrivateAndNothingElseStays)
{
    test::FuseFolder fuse;
    if (!fuse.mounted()) {
        GTEST_SKIP() << fuse.whyNot();
    }
    test::TempDir sources;
    const fs::path photo = sources.path() / "photo.jpg";
    QImage detailed(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < detailed.height(); ++y) {
        for (int x = 0; x < detailed.width(); ++x) {
            detailed.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (y * 53) % 256));
        }
    }
    ASSERT_TRUE(detailed.save(QString::fromStdString(photo.string()), "JPEG", 97));
    const fs::path flat = sources.path() / "flat.png";
    QImage tiny(16, 16, QImage::Format_RGB32);
    tiny.fill(Qt::darkCyan);
    ASSERT_TRUE(tiny.save(QString::fromStdString(flat.string()), "PNG"));
    for (const fs::path& source : {photo, flat}) {
        ::chmod(source.c_str(), 0600);
    }
    OptimizeSettings settings;
    settings.outputFolder = fuse.path();
    settings.keepDates = true;
    const PhotoOutcome written = BatchRunner::optimizePhoto(photo, settings);
    ASSERT_EQ(written.status, PhotoOutcome::Status::Optimized) << written.reason.toStdString();
    const PhotoOutcome kept = BatchRunner::optimizePhoto(flat, settings);
    ASSERT_EQ(kept.status, PhotoOutcome::Status::Kept) << kept.reason.toStdString();
    EXPECT_EQ(modeOf(written.output), 0600u);
    EXPECT_EQ(modeOf(kept.output), 0600u);
    EXPECT_EQ(test::listFolder(fuse.backing()),
              (std::vector<std::string>{"flat_optimized.png", "photo_optimized.jpg"}));
}
