// SPDX-License-Identifier: GPL-3.0-or-later
// Which drops are offered and which paths they hand on, decided by the files'
// content on disk.
#include "platform/DropRules.h"
#include "platform/FilePath.h"
#include "support/TestPhotos.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

using namespace kalvio;

namespace
{

class DropRulesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeImage("photo.png", "PNG");
        writeImage("photo.jpg", "JPG");
        writeImage("disguised.jpg", "PNG"); // a PNG under a JPEG name
        writeBytes("notes.txt", "just some words\n");
        writeBytes("fake.png", "not a picture at all\n");
        // TIFF by its magic number: no plugin needed to write it.
        writeBytes("scan.tif", QByteArray("II*\0", 4) + QByteArray(64, '\0'));
        QDir(dir()).mkdir(QStringLiteral("folder"));
    }

    QString dir() const { return QString::fromStdString(mTemp.str()); }
    QString path(const QString& name) const { return dir() + QLatin1Char('/') + name; }

    void writeImage(const QString& name, const char* format) const
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(path(name), format)) << name.toStdString();
    }
    void writeBytes(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Names are files in the temporary folder; entries with a scheme are URLs.
    std::unique_ptr<QMimeData> drag(const QStringList& entries) const
    {
        QList<QUrl> urls;
        for (const QString& entry : entries) {
            urls << (entry.contains(QLatin1String("://")) ? QUrl(entry)
                                                          : QUrl::fromLocalFile(path(entry)));
        }
        auto data = std::make_unique<QMimeData>();
        data->setUrls(urls);
        return data;
    }

    kalvio::test::TempDir mTemp;
};

struct DropCase {
    const char* what;
    QStringList entries;
    bool accepted;
    QStringList handedOn; // names in the temporary folder
};

TEST_F(DropRulesTest, OffersOnlyJpegOrPngContentAndHandsOnEveryLocalPath)
{
    const QString web = QStringLiteral("https://example.com/photo.png");
    const std::vector<DropCase> cases = {
        {"PNG and a text file", {"photo.png", "notes.txt"}, true, {"photo.png", "notes.txt"}},
        {"folder alone", {"folder"}, false, {"folder"}},
        {"folder and a JPEG", {"folder", "photo.jpg"}, true, {"folder", "photo.jpg"}},
        {"TIFF alone", {"scan.tif"}, false, {"scan.tif"}},
        {"PNG content under a .jpg name", {"disguised.jpg"}, true, {"disguised.jpg"}},
        {"text under a .png name", {"fake.png"}, false, {"fake.png"}},
        {"web address of a PNG", {web}, false, {}},
        {"web address and a JPEG", {web, "photo.jpg"}, true, {"photo.jpg"}},
        {"a missing file", {"gone.png"}, false, {"gone.png"}},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto data = drag(c.entries);
        EXPECT_EQ(DropRules::acceptsDrop(data.get()), c.accepted);
        PathList expected;
        for (const QString& name : c.handedOn) {
            expected.push_back(path(name).toStdString());
        }
        EXPECT_EQ(DropRules::droppedPaths(data.get()), expected);
    }
}

TEST_F(DropRulesTest, PathsComeNormalisedAndInDropOrder)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dir() + QStringLiteral("/folder/../photo.jpg")),
                  QUrl::fromLocalFile(dir() + QStringLiteral("/./folder/")),
                  QUrl::fromLocalFile(dir() + QStringLiteral("//photo.png"))});

    EXPECT_EQ(DropRules::droppedPaths(&data),
              PathList({path("photo.jpg").toStdString(), path("folder").toStdString(),
                        path("photo.png").toStdString()}));
    EXPECT_TRUE(DropRules::acceptsDrop(&data));
}

// A name from an old archive, Latin-1 rather than UTF-8: the file manager's
// URL percent-encodes its bytes, and they must come through as they are, or
// the photo opened would be another file, or none.
TEST_F(DropRulesTest, NamesThatAreNotUtf8KeepTheirBytes)
{
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), "file:///photos/caf%E9%20%281%29.jpg\r\n");
    EXPECT_EQ(DropRules::droppedPaths(&data), PathList{"/photos/caf\xe9 (1).jpg"});
}

// Rows dragged from our own table carry their outputs as file URLs; dropped
// on the window they would be optimized again.
TEST_F(DropRulesTest, RowsFromOurOwnTableAreRefused)
{
    QMimeData rows;
    rows.setUrls({QUrl::fromLocalFile(path("photo.jpg"))});
    ASSERT_TRUE(DropRules::acceptsDrop(&rows));
    rows.setData(DropRules::ownRowsFormat(), "0");
    EXPECT_FALSE(DropRules::acceptsDrop(&rows));
}

TEST_F(DropRulesTest, DataWithoutFileUrlsIsRefused)
{
    QMimeData text;
    text.setText(path("photo.png")); // a path as plain text is not a file drop
    EXPECT_FALSE(DropRules::acceptsDrop(&text));
    EXPECT_TRUE(DropRules::droppedPaths(&text).empty());
    EXPECT_FALSE(DropRules::acceptsDrop(nullptr));
    EXPECT_TRUE(DropRules::droppedPaths(nullptr).empty());
}

} // namespace
