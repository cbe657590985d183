// SPDX-License-Identifier: GPL-3.0-or-later
// The camera data an optimized JPEG carries: nothing by default, else the
// source's EXIF turned upright, with or without the location, and an sRGB
// profile, the pixels untouched either way.
#include "pipeline/PhotoPipeline.h"
#include "fakes/SystemLogCapture.h"
#include "imageio/IccProfile.h"
#include "imageio/SourceFile.h"
#include "pipeline/SourceRenderer.h"
#include "support/ExifFixture.h"
#include "support/FolderListing.h"
#include "support/JpegSegments.h"
#include "support/TestPhotos.h"

#include <QFile>
#include <QImage>
#include <filesystem>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

using namespace kalvio;

namespace fs = std::filesystem;
using kalvio::test::readFile;
using kalvio::test::TempDir;
using kalvio::test::withPrefix;

namespace
{

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Renders and filters `source` as the worker does; the bitmap must outlive
// the image.
struct Filtered {
    RenderResult rendered;
    engine::Image image;
};

Filtered filtered(const std::string& source)
{
    Filtered f{SourceRenderer::render(source, false), {}};
    EXPECT_FALSE(f.rendered.bitmap.isNull()) << f.rendered.error.toStdString();
    if (!f.rendered.bitmap.isNull()) {
        f.image = PhotoPipeline::filterBitmap(f.rendered.bitmap, f.rendered.rect);
    }
    return f;
}

std::string write(const Filtered& f, const std::string& source, const TempDir& out,
                  const std::optional<PhotoPipeline::CameraData>& cameraData)
{
    const kalvio::engine::Result<fs::path> result =
        cameraData ? PhotoPipeline::writeFiltered(f.image, source, out.str(), *cameraData)
                   : PhotoPipeline::writeFiltered(f.image, source, out.str());
    EXPECT_TRUE(result.ok()) << (result ? std::string() : result.error().message);
    return result ? result.value().string() : std::string();
}

cv::Mat decoded(const std::string& jpeg)
{
    return cv::imread(jpeg, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
}

QByteArray iccProfileOf(const std::string& path)
{
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    if (!image->iccProfileDefined()) {
        return {};
    }
    const Exiv2::DataBuf* icc = image->iccProfile();
    return QByteArray(reinterpret_cast<const char*>(icc->pData_), int(icc->size_));
}

// orientation_6.jpg (stored 308 x 231, upright 231 x 308) with a camera and a
// position, as a phone would write them.
const kalvio::test::ExifValues kCameraAndPlace = {
    {"Exif.Image.Make", "Kestrel"},
    {"Exif.Image.Model", "Kestrel K7"},
    {"Exif.GPSInfo.GPSVersionID", "2 3 0 0"},
    {"Exif.GPSInfo.GPSLatitudeRef", "N"},
    {"Exif.GPSInfo.GPSLatitude", "48/1 51/1 2358/100"},
    {"Exif.GPSInfo.GPSLongitudeRef", "E"},
    {"Exif.GPSInfo.GPSLongitude", "2/1 17/1 4020/100"},
};

// A JPEG whose EXIF lets five text tags share one 2000-byte value, as a
// compact writer may: any rewrite of it (without its location, say) spells
// the text out five times and comes out larger than the file.
std::string sharedTextPhoto(const TempDir& dir)
{
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    auto u16 = [&tiff](quint16 v) {
        tiff.append(char(v & 0xFF)).append(char(v >> 8));
    };
    auto u32 = [&](quint32 v) {
        u16(quint16(v & 0xFFFF));
        u16(quint16(v >> 16));
    };
    const quint32 entries = 6;
    const quint32 gpsAt = 8 + 2 + entries * 12 + 4;
    const quint32 textAt = gpsAt + 2 + 2 * 12 + 4;
    const quint32 textSize = 2000;
    u16(quint16(entries));
    for (const quint16 tag : {0x010E, 0x010F, 0x0110, 0x013B, 0x8298}) {
        u16(tag);
        u16(2); // ASCII
        u32(textSize);
        u32(textAt);
    }
    u16(0x8825); // GPS IFD
    u16(4);
    u32(1);
    u32(gpsAt);
    u32(0);
    u16(2);
    u16(0x0000); // GPSVersionID 2.2.0.0
    u16(1);
    u32(4);
    tiff.append("\x02\x02\0\0", 4);
    u16(0x0001); // GPSLatitudeRef N
    u16(2);
    u32(2);
    tiff.append("N\0\0\0", 4);
    u32(0);
    tiff.append(QByteArray(int(textSize - 1), 'k')).append('\0');

    QByteArray app1("Exif\0\0", 6);
    app1 += tiff;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char((app1.size() + 2) >> 8)).append(char((app1.size() + 2) & 0xFF));
    segment += app1;
    QFile picture(q(kalvio::test::photo("orientation_1.jpg")));
    EXPECT_TRUE(picture.open(QIODevice::ReadOnly));
    const QByteArray jpeg = picture.readAll();
    const std::string path = dir.file("shared_text.jpg");
    QFile out(q(path));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(jpeg.left(2) + segment + jpeg.mid(2));
    return path;
}

// orientation_1.jpg with `segment` (marker and payload) right after its
// start, as `name` in `dir`.
std::string withSegment(const TempDir& dir, const std::string& name, uchar marker,
                        const QByteArray& payload)
{
    QByteArray segment;
    segment.append(char(0xFF)).append(char(marker));
    segment.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xFF));
    segment += payload;
    QFile picture(q(kalvio::test::photo("orientation_1.jpg")));
    EXPECT_TRUE(picture.open(QIODevice::ReadOnly));
    const QByteArray jpeg = picture.readAll();
    const std::string path = dir.file(name);
    QFile out(q(path));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(jpeg.left(2) + segment + jpeg.mid(2));
    return path;
}

std::string cameraPhoto(const TempDir& dir)
{
    return kalvio::test::taggedCopy(dir, "orientation_6.jpg", "phone.jpg", kCameraAndPlace);
}

} // namespace

TEST(PhotoPipelineCameraData, OffWritesPixelsOnlyAsBefore)
{
    KALVIO_REQUIRE_PHOTOS();
    TempDir in;
    TempDir out;
    const std::string source = cameraPhoto(in);
    const Filtered f = filtered(source);
    const std::string plain = readFile(write(f, source, out, std::nullopt));
    // The engine's entry without metadata is what every output was before.
    const std::string engine = [&] {
        const auto path = kalvio::engine::writeOptimizedJpeg({source, out.str()}, 75, f.image);
        return path ? readFile(path.value()) : std::string();
    }();
    EXPECT_EQ(plain, engine);
    EXPECT_FALSE(kalvio::test::hasSegment(plain, 0xE1));
    EXPECT_FALSE(kalvio::test::hasSegment(plain, 0xE2));
    // Remove location alone changes nothing.
    EXPECT_EQ(readFile(write(f, source, out, PhotoPipeline::CameraData{false, true})), plain);
}

TEST(PhotoPipelineCameraData, OnCarriesTheCameraUprightWithAnSrgbProfile)
{
    KALVIO_REQUIRE_PHOTOS();
    TempDir in;
    const std::string source = cameraPhoto(in);
    const auto sourceGps = withPrefix(kalvio::test::readExif(source), "Exif.GPSInfo.");
    ASSERT_EQ(sourceGps.size(), 5u);
    ASSERT_EQ(kalvio::test::readExif(source).at("Exif.Image.Orientation"), "6");
    const Filtered f = filtered(source);
    ASSERT_EQ(f.image.width(), 231);

    for (const bool removeLocation : {false, true}) {
        SCOPED_TRACE(removeLocation ? "remove location" : "keep location");
        TempDir out;
        const std::string plainPath = write(f, source, out, std::nullopt);
        const std::string path =
            write(f, source, out, PhotoPipeline::CameraData{true, removeLocation});
        const auto exif = kalvio::test::readExif(path);
        EXPECT_EQ(exif.at("Exif.Image.Make"), "Kestrel");
        EXPECT_EQ(exif.at("Exif.Image.Model"), "Kestrel K7");
        EXPECT_EQ(exif.at("Exif.Image.Orientation"), "1");
        EXPECT_EQ(exif.at("Exif.Photo.PixelXDimension"), "231");
        EXPECT_EQ(exif.at("Exif.Photo.PixelYDimension"), "308");
        EXPECT_EQ(exif.at("Exif.Photo.ColorSpace"), "1");
        if (removeLocation) {
            EXPECT_TRUE(withPrefix(exif, "Exif.GPSInfo.").empty());
            EXPECT_EQ(exif.count("Exif.Image.GPSTag"), 0u);
        } else {
            EXPECT_EQ(withPrefix(exif, "Exif.GPSInfo."), sourceGps);
        }

        const kalvio::IccProfile profile(iccProfileOf(path));
        EXPECT_TRUE(profile.isValid());
        EXPECT_TRUE(profile.description().contains(QStringLiteral("sRGB")))
            << profile.description().toStdString();

        // Only metadata differs: without its APP1 and APP2 the file is the
        // plain one byte for byte, so the pixels are the same too.
        const std::string bytes = readFile(path);
        const std::string plain = readFile(plainPath);
        EXPECT_EQ(kalvio::test::withoutApp1AndApp2(bytes), plain);
        EXPECT_GT(bytes.size(), plain.size());
        EXPECT_EQ(cv::norm(decoded(path), decoded(plainPath), cv::NORM_INF), 0.0);
    }
}

// Twenty tags of 3500 bytes: each small enough for exiv2 to keep, together
// more than the 64 KB of a JPEG segment. A TIFF holds them all.
kalvio::test::ExifValues manyTags(const char* group)
{
    kalvio::test::ExifValues values;
    for (int i = 0; i < 20; ++i) {
        values.push_back({QStringLiteral("Exif.%1.0x%2")
                              .arg(QLatin1String(group))
                              .arg(0x7000 + i, 4, 16, QLatin1Char('0'))
                              .toStdString(),
                          std::string(3500, char('a' + i))});
    }
    return values;
}

// Too much EXIF for a JPEG segment: the maker notes go first, then the whole
// block; the photo is written either way, with its profile.
TEST(PhotoPipelineCameraData, ExifTooLargeForAJpegSegmentIsLeftOutNotThePhoto)
{
    struct Case {
        const char* what;
        kalvio::test::ExifValues exif;
        bool exifKept;
        const char* logged;
    };
    const kalvio::test::ExifValues camera = {{"Exif.Image.Make", "Canon"},
                                             {"Exif.Image.Model", "Canon EOS 5D"}};
    const auto plus = [](kalvio::test::ExifValues a, const kalvio::test::ExifValues& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<Case> cases = {
        {"many tags", plus(camera, manyTags("Photo")), false,
         "more than a JPEG segment holds: left out"},
        {"a large maker note", plus(camera, manyTags("Canon")), true,
         "more than a JPEG segment holds: written without them"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir in;
        TempDir out;
        const std::string source = in.file("big-exif.tif");
        const QImage noise = kalvio::test::detailedPicture(64, 48);
        ASSERT_TRUE(noise.save(q(source)));
        kalvio::test::writeExif(source, c.exif);
        ASSERT_EQ(kalvio::test::readExif(source).count(c.exif.back().first), 1u);

        SystemLogCapture log;
        const Filtered f = filtered(source);
        const std::string path = write(f, source, out, PhotoPipeline::CameraData{true, false});
        const std::string bytes = readFile(path);
        EXPECT_EQ(kalvio::test::hasSegment(bytes, 0xE1), c.exifKept);
        EXPECT_TRUE(kalvio::test::hasSegment(bytes, 0xE2)) << "the profile stays";
        const QStringList lines = log.lines();
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].contains(QLatin1String(c.logged))) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(q(source)));
        if (c.exifKept) {
            const auto exif = kalvio::test::readExif(path);
            EXPECT_EQ(exif.at("Exif.Image.Model"), "Canon EOS 5D");
            EXPECT_EQ(exif.count(c.exif.back().first), 0u);
        }
        EXPECT_EQ(
            cv::norm(decoded(path), decoded(write(f, source, out, std::nullopt)), cv::NORM_INF),
            0.0);
    }
}

// A JPEG that is not smaller gives way to the source, except that a copy may
// not give away a location the user asked to leave out.
TEST(PhotoPipelineCameraData, AKeptSourceLosesItsLocationOnlyWhenAsked)
{
    KALVIO_REQUIRE_PHOTOS();
    TempDir in;
    const std::string withPlace = cameraPhoto(in);
    const std::string withoutPlace = kalvio::test::photo("orientation_1.jpg");
    const std::string heif = kalvio::test::photo("heic_iphone7.heic");
    const std::string sharedText = sharedTextPhoto(in);
    // Places exiv2 does not clean: a drone maker's XMP, a second picture's
    // EXIF (MPF), an EXIF block under an odd header, a second EXIF block.
    const std::string drone = withSegment(
        in, "drone.jpg", 0xE1,
        QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) +
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/"
            "02/22-rdf-syntax-ns#\"><rdf:Description xmlns:drone-dji=\"http://www.dji.com/"
            // (The longitude's key as the drone maker spells it.)
            "drone-dji/1.0/\" drone-dji:GpsLatitude=\"48.85\" drone-dji:GpsLongtitude=\"2.29\"/>"
            "</rdf:RDF></x:xmpmeta>");
    const std::string mpf = withSegment(in, "mpf.jpg", 0xE2, QByteArray("MPF\0II*\0", 8));
    // orientation_1.jpg has an EXIF block of its own already.
    const std::string secondExif =
        withSegment(in, "second.jpg", 0xE1, QByteArray("Exif\0\0II*\0\x08\0\0\0\0\0\0\0\0\0", 16));
    const std::string oddHeader =
        withSegment(in, "odd.jpg", 0xE1, QByteArray("Exif\0\xffII*\0\x08\0\0\0", 14));
    using Kept = PhotoPipeline::Kept;
    struct Case {
        std::string source;
        PhotoPipeline::CameraData cameraData;
        Kept kept;
    };
    const std::vector<Case> cases = {
        {withPlace, {false, true}, Kept::Source},
        {withPlace, {true, false}, Kept::Source},
        {withPlace, {true, true}, Kept::SourceWithoutLocation},
        {withoutPlace, {true, true}, Kept::Source},
        {heif, {true, false}, Kept::Source},
        {heif, {true, true}, Kept::Jpeg}, // exiv2 cannot write HEIF
        // Without its location the copy would be larger than the source.
        {sharedText, {true, true}, Kept::Jpeg},
        // A copy that cannot be proven clean is not kept; when the location
        // may stay, it is.
        {drone, {true, true}, Kept::Jpeg},
        {drone, {true, false}, Kept::Source},
        {mpf, {true, true}, Kept::Jpeg},
        {oddHeader, {true, true}, Kept::Jpeg},
        {secondExif, {true, true}, Kept::Jpeg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " keep " << c.cameraData.keep << " remove "
                                        << c.cameraData.removeLocation);
        TempDir out;
        // Stands in for the JPEG: larger than the source, and written only
        // when it is to be the output, never before the decision.
        const std::string jpeg(fs::file_size(c.source) + 1000, 'j');
        const std::string jpegPath = out.file("the_jpeg.jpg");
        int published = 0;
        const auto publishJpeg = [&]() -> kalvio::engine::Result<fs::path> {
            ++published;
            QFile file(q(jpegPath));
            if (!file.open(QIODevice::WriteOnly)) {
                return kalvio::engine::Error{};
            }
            file.write(jpeg.data(), qint64(jpeg.size()));
            return fs::path(jpegPath);
        };
        SystemLogCapture log;
        QString error;
        const auto source = kalvio::SourceFile::open(c.source, &error);
        ASSERT_TRUE(source) << error.toStdString();
        const auto result =
            PhotoPipeline::keepSmaller(*source, out.path(), c.cameraData, publishJpeg);
        ASSERT_TRUE(result.ok()) << result.error().reason;
        EXPECT_EQ(result->kept, c.kept);
        EXPECT_EQ(published, c.kept == Kept::Jpeg ? 1 : 0);
        const std::string keptPath = result->path.string();
        // A copy is named after its source; one of a source that is no JPEG
        // keeps its extension. Nothing else is in the folder.
        const std::string base = fs::path(c.source).stem().string();
        const std::string expectedName =
            c.kept == Kept::Jpeg
                ? std::string("the_jpeg.jpg")
                : base + "_optimized" + (c.source.ends_with(".jpg") ? ".jpg" : ".heic");
        EXPECT_EQ(fs::path(keptPath).filename().string(), expectedName);
        EXPECT_EQ(kalvio::test::listFolder(out.path()), std::vector<std::string>{expectedName});
        const std::string bytes = readFile(keptPath);
        switch (c.kept) {
        case Kept::Source:
            EXPECT_EQ(bytes, readFile(c.source));
            break;
        case Kept::SourceWithoutLocation: {
            EXPECT_LT(bytes.size(), fs::file_size(c.source));
            const auto exif = kalvio::test::readExif(keptPath);
            EXPECT_TRUE(withPrefix(exif, "Exif.GPSInfo.").empty());
            EXPECT_EQ(exif.at("Exif.Image.Model"), "Kestrel K7");
            EXPECT_EQ(exif.at("Exif.Image.Orientation"), "6") << "the source's own, unturned";
            EXPECT_EQ(cv::norm(decoded(keptPath), decoded(c.source), cv::NORM_INF), 0.0);
            break;
        }
        case Kept::Jpeg:
            EXPECT_EQ(bytes, jpeg);
            EXPECT_TRUE(log.contains(
                QStringLiteral(
                    "kept the JPEG of %1, not smaller than the source: a copy of the source cannot "
                    "be written without its location")
                    .arg(q(c.source))));
            break;
        }
        EXPECT_EQ(kalvio::test::listFolder(out.path()), std::vector<std::string>{expectedName})
            << "no temporary file left";
    }
}
