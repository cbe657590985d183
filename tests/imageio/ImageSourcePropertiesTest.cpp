// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImageSourceTestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <vector>

using namespace kalvio;
using kalvio::test::group;
using kalvio::test::openPhoto;

namespace
{

// Checks the metadata side of ImageSource: which groups and keys properties() gives for the shared
// photos, in which QVariant types, and whether exifBlock() can be carried into another file. The
// property tests open a photo by name and look into one group of the nested map; a photo that does
// not open is reported by openPhoto and yields an empty map, so the lookups after it fail as plain
// expectations. The block tests either walk the IFD bytes directly or splice the block into a
// freshly encoded JPEG and read that back through ImageSource::open, which tests writing and
// reading together.
QVariantMap propertiesOf(const std::string& file)
{
    auto source = openPhoto(file);
    return source ? source->properties() : QVariantMap();
}

// A number of the given type, equal to expected within rounding of its rational.
void expectNumber(const QVariant& v, QMetaType::Type type, double expected, const char* what)
{
    EXPECT_EQ(v.typeId(), type) << what << ": " << v.typeName();
    EXPECT_NEAR(v.toDouble(), expected, 1e-6) << what;
}

void expectList(const QVariant& v, QMetaType::Type type, const std::vector<double>& expected,
                const char* what)
{
    // A failed ASSERT returns from this helper only, and the calling test goes on with its next
    // check. The sizes must agree before the loop, as list.at() may not be called past the end of
    // a shorter list.
    ASSERT_EQ(v.typeId(), QMetaType::QVariantList) << what;
    const QVariantList list = v.toList();
    ASSERT_EQ(size_t(list.size()), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        expectNumber(list.at(qsizetype(i)), type, expected[i], what);
    }
}

} // namespace

TEST(ImageSourceProperties, CameraJpegExposureValuesKeepTheirNumericTypes)
{
    KALVIO_REQUIRE_PHOTOS();
    const QVariantMap p = propertiesOf("canon_eos_5d_mark_iii_22mp.jpg");
    const QVariantMap exif = group(p, "{Exif}");
    // ISO is a list even when the file holds a single value, so a bare Int 1000 would fail here.
    expectList(exif.value("ISOSpeedRatings"), QMetaType::Int, {1000}, "ISO");
    expectNumber(exif.value("FNumber"), QMetaType::Double, 2.8, "FNumber");
    expectNumber(exif.value("ExposureTime"), QMetaType::Double, 0.005, "ExposureTime");
    expectNumber(exif.value("ExposureBiasValue"), QMetaType::Double, -1.0 / 3.0, "bias");
    expectNumber(exif.value("FocalLength"), QMetaType::Double, 35, "FocalLength");
    // APEX as stored (3 = f/2.83), not converted to an f-number.
    expectNumber(exif.value("MaxApertureValue"), QMetaType::Double, 3.0, "MaxApertureValue");
    expectNumber(exif.value("MeteringMode"), QMetaType::Int, 5, "MeteringMode");
    EXPECT_EQ(exif.value("DateTimeOriginal").toString(), "2016:01:12 15:33:28");
    EXPECT_FALSE(exif.contains("FocalLenIn35mmFilm")); // the file has no such tag

    const QVariantMap tiff = group(p, "{TIFF}");
    EXPECT_EQ(tiff.value("Make").toString(), "Canon");
    EXPECT_EQ(tiff.value("Model").toString(), "Canon EOS 5D Mark III");
    EXPECT_EQ(tiff.value("Orientation").typeId(), QMetaType::Int);
}

// The four lens numbers come from the EXIF lens specification where the file
// has one, else from the DNG or XMP copies (the Nikon keeps them only in XMP).
TEST(ImageSourceProperties, LensModelAndLensInfoFromWhereverTheFileKeepsThem)
{
    KALVIO_REQUIRE_PHOTOS();
    struct LensCase {
        const char* file;
        const char* model;
        // Shortest and longest focal length in mm, then the smallest f-number at each of them:
        // {18, 55, 2.8, 4} is f/2.8 at 18 mm and f/4 at 55 mm. A prime lens repeats its focal
        // length. The Canon rows expect 0 for both f-numbers although the model name states one,
        // so the numbers must not be filled in from the name.
        std::vector<double> info;
    };
    const LensCase cases[] = {
        {"canon_eos_5d_mark_iii_22mp.jpg", "EF24-70mm f/2.8L USM", {24, 70, 0, 0}},
        {"dng_linear_canon_eos_6d.dng", "EF24-105mm f/4L IS USM", {24, 105, 0, 0}},
        {"canon_eos_50d_adobe_rgb.jpg", "EF100mm f/2.8 Macro USM", {100, 100, 0, 0}},
        {"tiff_16bit_adobe_rgb_fuji_xt2.tiff", "XF18-55mmF2.8-4 R LM OIS", {18, 55, 2.8, 4}},
        {"nikon_d750_small.jpg", "17.0-35.0 mm f/2.8", {17, 35, 2.8, 2.8}},
        {"heic_iphone7.heic", "iPhone 7 back camera 3.99mm f/1.8", {3.99, 3.99, 1.8, 1.8}},
    };
    for (const LensCase& c : cases) {
        SCOPED_TRACE(c.file);
        const QVariantMap aux = group(propertiesOf(c.file), "{ExifAux}");
        EXPECT_EQ(aux.value("LensModel").toString().toStdString(), c.model);
        expectList(aux.value("LensInfo"), QMetaType::Double, c.info, "LensInfo");
    }
}

TEST(ImageSourceProperties, FilesWithoutLensDataHaveNoAuxGroup)
{
    KALVIO_REQUIRE_PHOTOS();
    for (const char* file : {"orientation_3.jpg", "png_16bit_rgb.png", "cmyk_canon_300d.jpg"}) {
        // Asked of the top-level map, since group() turns a missing group into an empty map and
        // could not tell the two apart.
        EXPECT_FALSE(propertiesOf(file).contains("{ExifAux}")) << file;
    }
}

TEST(ImageSourceProperties, GpsPositionInDecimalDegreesWithItsReferences)
{
    KALVIO_REQUIRE_PHOTOS();
    const QVariantMap heic = group(propertiesOf("heic_iphone7.heic"), "{GPS}");
    // 41° 13' 13.08" N, 96° 4' 17.85" W, altitude 1140915/3248 m.
    expectNumber(heic.value("Latitude"), QMetaType::Double, 41 + 13 / 60.0 + 13.08 / 3600, "lat");
    // The degrees stay positive, about 96.0716, although the position is west; only LongitudeRef
    // carries the direction.
    expectNumber(heic.value("Longitude"), QMetaType::Double, 96 + 4 / 60.0 + 17.85 / 3600, "lon");
    expectNumber(heic.value("Altitude"), QMetaType::Double, 1140915.0 / 3248, "alt");
    EXPECT_EQ(heic.value("LatitudeRef").toString(), "N");
    EXPECT_EQ(heic.value("LongitudeRef").toString(), "W");
    EXPECT_EQ(heic.value("TimeStamp").toString(), "16:04:21.01");

    EXPECT_FALSE(propertiesOf("canon_eos_5d_mark_iii_22mp.jpg").contains("{GPS}"));
}

TEST(ImageSourceProperties, ThirtyFiveMillimetreFocalLengthIsAnInt)
{
    KALVIO_REQUIRE_PHOTOS();
    // The equivalent is a value of its own, not a copy of FocalLength: the iPhone's 3.99 mm lens
    // has 28 here.
    const std::pair<const char*, int> cases[] = {
        {"nikon_d750_small.jpg", 35},
        {"nikon_d800e_display_p3.jpg", 16},
        {"heic_iphone7.heic", 28},
        {"tiff_16bit_adobe_rgb_fuji_xt2.tiff", 64},
    };
    for (const auto& [file, mm] : cases) {
        expectNumber(group(propertiesOf(file), "{Exif}").value("FocalLenIn35mmFilm"),
                     QMetaType::Int, mm, file);
    }
}

TEST(ImageSourceProperties, PropertiesAreThereEvenWhenThePixelsDoNotDecode)
{
    KALVIO_REQUIRE_PHOTOS();
    auto source = openPhoto("truncated_half_nikon_d750.jpg");
    ASSERT_NE(source, nullptr);
    DecodedImage d;
    EXPECT_FALSE(source->decode(d, nullptr));
    // Read after the failed decode on purpose: the failure must leave the source able to give its
    // metadata.
    const QVariantMap p = source->properties();
    EXPECT_EQ(p.value("PixelWidth").toInt(), 800);
    EXPECT_EQ(group(p, "{TIFF}").value("Model").toString(), "NIKON D750");
    expectList(group(p, "{Exif}").value("ISOSpeedRatings"), QMetaType::Int, {1000}, "ISO");
}

namespace
{

// A small JPEG whose APP1 segment is the given EXIF block.
QByteArray jpegWithExif(const QByteArray& block)
{
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray jpeg;
    {
        // The inner scope destroys the buffer, which writes into jpeg, before the bytes are cut up
        // below.
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
    }
    // The explicit length keeps the two zero bytes that end the EXIF identifier; without it the
    // string would stop after "Exif".
    QByteArray app1 = QByteArray("Exif\0\0", 6) + block;
    QByteArray segment("\xFF\xE1", 2);
    // A JPEG segment length counts its own two bytes but not the marker, and is stored high byte
    // first. A block of 100 bytes makes app1 106 and length 108, written as 00 6C. The 16-bit
    // field limits block to 65527 bytes.
    const quint16 length = quint16(app1.size() + 2);
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(app1);
    // The first two bytes are the start-of-image marker, which must stay in front; the new segment
    // goes directly behind it, ahead of the segments Qt wrote.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QVariantMap reopenWithExif(const test::TempDir& dir, const QByteArray& block)
{
    const QString path = QString::fromStdString(dir.file("with-exif.jpg"));
    // The name is the same on each call, so a second call with the same dir replaces the earlier
    // file; its properties have been read by then.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(jpegWithExif(block));
    // Closing flushes what QFile still buffers; otherwise the open below could find an incomplete
    // file.
    file.close();
    QString error;
    auto source = ImageSource::open(path.toStdString(), &error);
    EXPECT_NE(source, nullptr) << error.toStdString();
    return source ? source->properties() : QVariantMap();
}

} // namespace

TEST(ImageSourceProperties, ExifBlockCarriesTheValuesIntoANewFile)
{
    KALVIO_REQUIRE_PHOTOS();
    test::TempDir dir;
    auto source = openPhoto("canon_eos_5d_mark_iii_22mp.jpg");
    ASSERT_NE(source, nullptr);
    const QByteArray block = source->exifBlock();
    ASSERT_FALSE(block.isEmpty());
    // The TIFF header in little-endian form. The length of 4 keeps the trailing zero byte in the
    // comparison.
    EXPECT_TRUE(block.startsWith(QByteArray("II*\0", 4)));
    const QVariantMap p = reopenWithExif(dir, block);
    EXPECT_EQ(group(p, "{TIFF}").value("Model").toString(), "Canon EOS 5D Mark III");
    EXPECT_EQ(group(p, "{Exif}").value("FNumber").toDouble(), 2.8);
    EXPECT_EQ(group(p, "{ExifAux}").value("LensModel").toString(), "EF24-70mm f/2.8L USM");
}

namespace
{

quint32 readLe(const QByteArray& block, qsizetype at, int bytes)
{
    quint32 v = 0;
    // Runs from the last byte down, so the most significant one is shifted up first: bytes 10 01
    // give 0x01, then 0x0110. At most 4 bytes fit the result, and the caller makes sure that they
    // lie inside the block.
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | quint8(block.at(at + i));
    }
    return v;
}

// The tag numbers of the little-endian IFD at offset, and the offset stored
// under pointerTag (0 when absent).
std::vector<quint16> ifdTags(const QByteArray& block, quint32 offset, quint16 pointerTag,
                             quint32* pointer)
{
    std::vector<quint16> tags;
    if (offset + 2 > quint32(block.size())) {
        return tags;
    }
    const quint32 count = readLe(block, offset, 2);
    // An entry takes 12 bytes after the 2-byte count, and the loop ends at the first one that does
    // not fit whole. With offset 8, entry 1 starts at 22 and is read only if the block has at
    // least 34 bytes.
    for (quint32 i = 0; i < count && offset + 2 + 12 * (i + 1) <= quint32(block.size()); ++i) {
        const qsizetype entry = offset + 2 + 12 * i;
        tags.push_back(quint16(readLe(block, entry, 2)));
        // The value field starts 8 bytes into an entry, after tag, type and count. Nothing is
        // written when the tag is not found, so the caller sets its variable to 0 beforehand.
        if (tags.back() == pointerTag && pointer != nullptr) {
            *pointer = readLe(block, entry + 8, 4);
        }
    }
    return tags;
}

bool has(const std::vector<quint16>& tags, quint16 tag)
{
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

} // namespace

// The DNG's IFD0 describes its preview strips and its sub-IFDs the raw data;
// maker notes may break when moved. None of it may go into a new file.
TEST(ImageSourceProperties, ExifBlockLeavesMakerNotesAndTheSourcesLayoutBehind)
{
    KALVIO_REQUIRE_PHOTOS();
    constexpr quint16 kModel = 0x0110, kStripOffsets = 0x0111, kSubIfds = 0x014A,
                      kExifPointer = 0x8769, kMakerNote = 0x927C, kFNumber = 0x829D;
    for (const char* file :
         {"dng_linear_canon_eos_6d.dng", "heic_iphone7.heic", "canon_eos_5d_mark_iii_22mp.jpg"}) {
        SCOPED_TRACE(file);
        auto source = openPhoto(file);
        ASSERT_NE(source, nullptr);
        const QByteArray block = source->exifBlock();
        // The header is 8 bytes: byte order, magic number and, at byte 4, the offset of IFD0 that
        // is read below.
        ASSERT_GE(block.size(), 8);
        ASSERT_TRUE(block.startsWith(QByteArray("II*\0", 4)));
        quint32 exifOffset = 0;
        const auto ifd0 = ifdTags(block, readLe(block, 4, 4), kExifPointer, &exifOffset);
        // Finding the model proves that the walk reached real entries; on an empty tag list the
        // two absence checks below would pass without meaning anything. The f-number does the same
        // for the maker note check.
        EXPECT_TRUE(has(ifd0, kModel));
        EXPECT_FALSE(has(ifd0, kStripOffsets));
        EXPECT_FALSE(has(ifd0, kSubIfds));
        ASSERT_NE(exifOffset, 0u);
        const auto exif = ifdTags(block, exifOffset, 0, nullptr);
        EXPECT_TRUE(has(exif, kFNumber));
        EXPECT_FALSE(has(exif, kMakerNote));
    }
}

TEST(ImageSourceProperties, ExifBlockOrientationIsResetOnlyWhenAsked)
{
    KALVIO_REQUIRE_PHOTOS();
    test::TempDir dir;
    auto source = openPhoto("orientation_6.jpg");
    ASSERT_NE(source, nullptr);
    // Both blocks come from one source, the reset one first, so the second line also shows that
    // resetting does not alter what the source itself holds.
    EXPECT_EQ(reopenWithExif(dir, source->exifBlock(true)).value("Orientation").toInt(), 1);
    EXPECT_EQ(reopenWithExif(dir, source->exifBlock(false)).value("Orientation").toInt(), 6);
}

TEST(ImageSourceProperties, FilesWithoutExifGiveNoBlock)
{
    KALVIO_REQUIRE_PHOTOS();
    auto source = openPhoto("png_16bit_rgb.png");
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->exifBlock().isEmpty());
}
