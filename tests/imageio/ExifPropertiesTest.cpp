// SPDX-License-Identifier: GPL-3.0-or-later
// The EXIF block for a new file, with the choices the optimized JPEG makes:
// maker notes, location, colour space and the upright size.
#include "imageio/ExifProperties.h"
#include "support/ExifFixture.h"
#include "support/TestPhotos.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

using namespace kalvio;

namespace fs = std::filesystem;
using kalvio::ExifProperties;
using kalvio::test::ExifValues;
using kalvio::test::TempDir;
using kalvio::test::withPrefix;
using Entries = std::map<std::string, std::string>;

namespace
{

// The block as exiv2 reads it back: key -> text.
Entries decodeBlock(const QByteArray& block)
{
    // ExifParser::decode wants the bare TIFF structure, so the block has to start at the
    // byte-order mark and not at the "Exif" prefix that a JPEG segment puts before it.
    Exiv2::ExifData data;
    Exiv2::ExifParser::decode(data, reinterpret_cast<const Exiv2::byte*>(block.constData()),
                              uint32_t(block.size()));
    Entries entries;
    for (const Exiv2::Exifdatum& datum : data) {
        // ExifData can hold a key twice, while a map cannot: the last value wins here, so a
        // duplicate tag does not show in the result.
        entries[datum.key()] = datum.toString();
    }
    return entries;
}

// Builds a fresh ExifProperties from the file for each call, so two calls on one path differ only
// by their options. The result passes through decodeBlock, which means the tests compare what a
// reader of the block would see.
Entries blockOf(const std::string& path, const ExifProperties::BlockOptions& options)
{
    return decodeBlock(ExifProperties(QString::fromStdString(path)).exifBlock(options));
}

// Cuts the group out of a key and asks exiv2 whether it belongs to a maker note. With
// "Exif.Canon.OwnerName" the search starts behind "Exif." at 5, finds the dot at 10, and substr(5,
// 5) gives "Canon". The raw tag Exif.Photo.MakerNote is in the group Photo and so does not count.
bool isMakerKey(const std::string& key)
{
    const size_t dot = key.find('.', 5);
    // The npos test has to come first, as the substr length is computed from dot. The last
    // condition leaves out the 15 characters "Exif.MakerNote.", the group where exiv2 puts its own
    // notes on offset and byte order, which are not tags of a make.
    return dot != std::string::npos && Exiv2::ExifTags::isMakerGroup(key.substr(5, dot - 5)) &&
           key.compare(0, 15, "Exif.MakerNote.") != 0;
}

Entries makerEntries(const Entries& all)
{
    Entries some;
    for (const auto& [key, value] : all) {
        if (isMakerKey(key)) {
            some[key] = value;
        }
    }
    return some;
}

} // namespace

TEST(ExifBlockOptions, TheLocationGoesOnlyWhenAsked)
{
    KALVIO_REQUIRE_PHOTOS();
    for (const char* name : {"nikon_d800e_display_p3.jpg", "canon_eos_50d_adobe_rgb.jpg"}) {
        SCOPED_TRACE(name);
        const std::string path = kalvio::test::photo(name);
        const Entries sourceGps = withPrefix(kalvio::test::readExif(path), "Exif.GPSInfo.");
        // Without this floor, a photo that had lost its GPS tags would make the comparison of kept
        // and source tags pass with two empty maps.
        ASSERT_GE(sourceGps.size(), 5u);

        ExifProperties::BlockOptions options;
        const Entries kept = blockOf(path, options);
        // Compares whole maps, so a missing tag, an extra one and a changed value each fail.
        EXPECT_EQ(withPrefix(kept, "Exif.GPSInfo."), sourceGps);
        EXPECT_EQ(kept.count("Exif.Image.GPSTag"), 1u);

        // Only this flag changes between the two blocks, so a difference between kept and removed
        // comes from it.
        options.removeLocation = true;
        const Entries removed = blockOf(path, options);
        EXPECT_TRUE(withPrefix(removed, "Exif.GPSInfo.").empty());
        EXPECT_EQ(removed.count("Exif.Image.GPSTag"), 0u) << "no pointer to a GPS IFD";
        // at() throws when the key is missing, so losing the tag along with the location fails the
        // test as well as changing it.
        EXPECT_EQ(removed.at("Exif.Image.Model"), kept.at("Exif.Image.Model"));
        EXPECT_EQ(removed.at("Exif.Photo.FNumber"), kept.at("Exif.Photo.FNumber"));
    }
}

// No shared photo has a maker note, so exiv2 writes them into copies: the
// makes it knows, each with a preview of its own, and one it does not know.
TEST(ExifBlockOptions, MakerNotesExiv2CanWriteStayWithoutTheirPreviews)
{
    KALVIO_REQUIRE_PHOTOS();
    struct Case {
        const char* make;
        ExifValues note;       // what stays
        ExifValues preview;    // what goes: a picture of its own
        ExifValues placeNames; // what goes with the location
    };
    // An empty list means the case has nothing of that kind, and the loops over it below then
    // check nothing. Only SONY brings a preview and only Panasonic brings place names.
    const std::vector<Case> cases = {
        {"Canon", {{"Exif.Canon.OwnerName", "Alice"}, {"Exif.CanonCs.Macro", "2"}}, {}, {}},
        {"NIKON CORPORATION",
         {{"Exif.Nikon3.Quality", "FINE"}, {"Exif.Nikon3.SerialNumber", "3004211"}},
         {},
         {}},
        {"SONY", {{"Exif.Sony1.Quality", "2"}}, {{"Exif.Sony1.PreviewImage", "1 2 3 4 5"}}, {}},
        {"Panasonic",
         {{"Exif.Panasonic.Quality", "2"}},
         {},
         {{"Exif.Panasonic.City", "80 97 114 105 115"},
          {"Exif.Panasonic.Landmark", "69 105 102 102 101 108"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.make);
        TempDir dir;
        // The make must be in the file because exiv2 chooses the maker note format by it. It stays
        // at index 0, which the check after writing relies on.
        ExifValues values = {{"Exif.Image.Make", c.make}};
        for (const ExifValues* part : {&c.note, &c.preview, &c.placeNames}) {
            values.insert(values.end(), part->begin(), part->end());
        }
        const std::string path =
            kalvio::test::taggedCopy(dir, "orientation_6.jpg", "note.jpg", values);
        // The expected texts are taken from the copy as exiv2 reads it back, not from the table,
        // so a difference in how exiv2 prints a value cannot fail the test.
        const Entries written = makerEntries(kalvio::test::readExif(path));
        // Starts at 1 to skip Exif.Image.Make, which is no maker key. The assertion matters most
        // for previews and place names: a tag that was never written would later pass as removed.
        for (size_t i = 1; i < values.size(); ++i) {
            ASSERT_EQ(written.count(values[i].first), 1u) << "exiv2 wrote " << values[i].first;
        }

        ExifProperties::BlockOptions options;
        // removeLocation is still off here, so the place names are expected to stay together with
        // the ordinary tags.
        options.keepMakerNotes = true;
        const Entries withNotes = makerEntries(blockOf(path, options));
        Entries expected;
        for (const ExifValues* part : {&c.note, &c.placeNames}) {
            for (const auto& [key, text] : *part) {
                expected[key] = written.at(key);
            }
        }
        // Checks a subset: further maker tags in the block, beyond those listed in the case, do
        // not fail the test.
        for (const auto& [key, text] : expected) {
            EXPECT_EQ(withNotes.count(key), 1u) << key;
            // A missing key is compared as an empty text instead of calling at(), which would
            // throw and end the test before the remaining keys and makes are checked.
            EXPECT_EQ(withNotes.count(key) ? withNotes.at(key) : "", text) << key;
        }
        for (const auto& [key, text] : c.preview) {
            EXPECT_EQ(withNotes.count(key), 0u) << key;
        }

        // keepMakerNotes stays on, so this shows the two options together: the note survives and
        // only its place names go.
        options.removeLocation = true;
        const Entries withoutPlaces = makerEntries(blockOf(path, options));
        for (const auto& [key, text] : c.note) {
            EXPECT_EQ(withoutPlaces.count(key), 1u) << key;
        }
        for (const auto& [key, text] : c.placeNames) {
            EXPECT_EQ(withoutPlaces.count(key), 0u) << key;
        }

        // Fresh default options, since the object above has both flags set by now.
        EXPECT_TRUE(makerEntries(blockOf(path, ExifProperties::BlockOptions{})).empty())
            << "maker notes stay only when asked";
    }
}

TEST(ExifBlockOptions, AMakerNoteExiv2CannotTakeApartIsDropped)
{
    KALVIO_REQUIRE_PHOTOS();
    TempDir dir;
    // The note goes in as raw bytes under Exif.Photo.MakerNote, together with a make exiv2 has no
    // format for, so exiv2 cannot split it into tags of a maker group.
    const std::string path =
        kalvio::test::taggedCopy(dir, "orientation_6.jpg", "unknown.jpg",
                                 {{"Exif.Image.Make", "Acme Optical Works"},
                                  {"Exif.Photo.MakerNote", "1 0 2 0 0 0 0 0 64 0 0 0"}});
    // Proves that the raw note reached the file; otherwise its absence from the block would say
    // nothing.
    ASSERT_EQ(kalvio::test::readExif(path).count("Exif.Photo.MakerNote"), 1u);
    ExifProperties::BlockOptions options;
    options.keepMakerNotes = true;
    const Entries block = blockOf(path, options);
    EXPECT_EQ(block.count("Exif.Photo.MakerNote"), 0u);
    // Dropping the note must not take the ordinary tags with it.
    EXPECT_EQ(block.at("Exif.Image.Make"), "Acme Optical Works");
}

TEST(ExifBlockOptions, ColourSpaceAndSizeDescribeTheNewPixels)
{
    KALVIO_REQUIRE_PHOTOS();
    const std::string path = kalvio::test::photo("orientation_6.jpg");
    const Entries plain = blockOf(path, ExifProperties::BlockOptions{});
    // In EXIF, 65535 means uncalibrated and 1 means sRGB. The default options give the first, and
    // srgbPixels gives the second further down.
    EXPECT_EQ(plain.at("Exif.Photo.ColorSpace"), "65535");
    EXPECT_EQ(plain.at("Exif.Photo.PixelXDimension"), "308");

    ExifProperties::BlockOptions options;
    options.srgbPixels = true;
    // The stored picture is 308 wide, and turning it upright makes 308 the height. The size has to
    // be the turned one because the block also says orientation 1, so a viewer will not turn the
    // picture again.
    options.pixelSize = QSize(231, 308);
    const Entries upright = blockOf(path, options);
    EXPECT_EQ(upright.at("Exif.Image.Orientation"), "1");
    EXPECT_EQ(upright.at("Exif.Photo.ColorSpace"), "1");
    EXPECT_EQ(upright.at("Exif.Photo.PixelXDimension"), "231");
    EXPECT_EQ(upright.at("Exif.Photo.PixelYDimension"), "308");
    // Tags the source lacks are not invented.
    const Entries noSize = blockOf(kalvio::test::photo("greyscale_concert.jpg"), options);
    EXPECT_EQ(noSize.count("Exif.Photo.PixelXDimension"), 0u);
}

namespace
{

// A file that cannot be opened gives an empty array, the same as an empty file; the caller asserts
// that the result is not empty.
QByteArray fileBytes(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Matches by prefix, so one entry covers a family: "Xmp.exif.GPS" takes in Xmp.exif.GPSLatitude. A
// place key that is missing from this list is neither counted nor checked by the test below.
bool isPlace(const std::string& key)
{
    for (const char* prefix :
         {"Exif.GPSInfo.", "Exif.Image.GPSTag", "Xmp.exif.GPS", "Xmp.photoshop.City",
          "Xmp.photoshop.Country", "Xmp.iptcExt.LocationShown", "Iptc.Application2.City",
          "Iptc.Application2.CountryName", "Exif.Panasonic.City"}) {
        if (key.compare(0, std::strlen(prefix), prefix) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

// A copy that keeps the rest of the metadata and the pixels, without the
// location in any of the places a file keeps it; untouched where there is
// none, and refused where exiv2 cannot write the format.
TEST(RemoveLocation, TakesThePlaceOutOfEveryKindOfMetadata)
{
    KALVIO_REQUIRE_PHOTOS();
    TempDir dir;
    // One file with places in EXIF, the maker note, XMP and IPTC. Beside them stand neighbours
    // that have to survive: Exif.Panasonic.Quality, Xmp.dc.description and
    // Iptc.Application2.Byline.
    const std::string tagged =
        kalvio::test::taggedCopy(dir, "orientation_6.jpg", "tagged.jpg",
                                 {{"Exif.Image.Make", "Panasonic"},
                                  {"Exif.Image.Model", "DMC-GH4"},
                                  {"Exif.Panasonic.City", "80 97 114 105 115"},
                                  {"Exif.Panasonic.Quality", "2"},
                                  {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                                  {"Exif.GPSInfo.GPSLatitude", "48/1 51/1 2358/100"},
                                  {"Xmp.exif.GPSLatitude", "48,51.393N"},
                                  {"Xmp.photoshop.City", "Paris"},
                                  {"Xmp.dc.description", "the river"},
                                  {"Iptc.Application2.City", "Paris"},
                                  {"Iptc.Application2.CountryName", "France"},
                                  {"Iptc.Application2.Byline", "Alice"}});
    using Removal = ExifProperties::LocationRemoval;
    struct Case {
        std::string path;
        Removal expected;
        size_t placesBefore; // at least
    };
    // The 8 for the tagged copy is made up of the seven place tags written above and
    // Exif.Image.GPSTag, the pointer that comes with a GPS IFD. The count is read only for files
    // with the result Removed, so the others have 0.
    const std::vector<Case> cases = {
        {tagged, Removal::Removed, 8},
        {kalvio::test::photo("nikon_d800e_display_p3.jpg"), Removal::Removed, 11},
        {kalvio::test::photo("orientation_1.jpg"), Removal::NoneThere, 0},
        {kalvio::test::photo("heic_iphone7.heic"), Removal::Impossible, 0},
        {dir.file("garbage.jpg"), Removal::Impossible, 0},
    };
    // The table holds only the path, so the file can be written after it, as long as that happens
    // before the loop reads it. close() flushes the buffered bytes.
    QFile garbage(QString::fromStdString(dir.file("garbage.jpg")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("\xFF\xD8 this is no photo");
    garbage.close();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QByteArray before = fileBytes(c.path);
        // An unreadable file would give empty bytes, and the "untouched" comparison would then
        // hold for nothing.
        ASSERT_FALSE(before.isEmpty());
        // removeLocation changes the array it is given, so it gets its own copy and `before` keeps
        // the original bytes for comparison.
        QByteArray bytes = before;
        EXPECT_EQ(ExifProperties::removeLocation(bytes), c.expected);
        if (c.expected != Removal::Removed) {
            EXPECT_EQ(bytes, before) << "untouched";
            continue;
        }
        const std::string copy = dir.file("copy.jpg");
        QFile out(QString::fromStdString(copy));
        // Several cases write to the same name; truncating keeps the tail of a longer earlier copy
        // out of this one.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        // The copy is read back by path below, so the buffered data must be on disk first.
        out.close();
        const auto all = kalvio::test::readAllMetadata(c.path);
        const auto kept = kalvio::test::readAllMetadata(copy);
        size_t places = 0;
        for (const auto& [key, value] : all) {
            if (isPlace(key)) {
                ++places;
                EXPECT_EQ(kept.count(key), 0u) << key;
            }
        }
        // Guards the loop above: if the source had no place keys, nothing would have been checked
        // for removal.
        EXPECT_GE(places, c.placesBefore);
        for (const char* key : {"Exif.Image.Model", "Exif.Photo.PixelXDimension"}) {
            EXPECT_EQ(kept.at(key), all.at(key)) << key;
        }
        if (c.path == tagged) {
            for (const char* key :
                 {"Exif.Panasonic.Quality", "Xmp.dc.description", "Iptc.Application2.Byline"}) {
                EXPECT_EQ(kept.count(key), 1u) << key;
            }
        }
        QImage original(QString::fromStdString(c.path));
        // Two null images compare equal, so a file that Qt cannot read would otherwise pass the
        // pixel check.
        EXPECT_FALSE(original.isNull());
        // Exact equality holds only if the compressed picture data was carried over; decoding and
        // saving as JPEG again would shift pixel values.
        EXPECT_EQ(QImage(QString::fromStdString(copy)), original) << "the same pixels";
    }
}

namespace
{

// The city and the latitude text are what the test later searches for in the raw bytes, so a
// change here needs the same change there.
const QByteArray kPlaceXmp =
    "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
    "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
    "xmlns:exif='http://ns.adobe.com/exif/1.0/' "
    "xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/' exif:GPSLatitude='64,8.5N' "
    "photoshop:City='Reykjavik'/></rdf:RDF></x:xmpmeta>";

// The whole file exiv2 has in memory, after writeMetadata().
QByteArray bytesOf(Exiv2::Image& image)
{
    // Writing can leave the position anywhere in the stream, so it is opened and set back to the
    // start before the full size is read.
    Exiv2::BasicIo& io = image.io();
    io.open();
    io.seek(0, Exiv2::BasicIo::beg);
    const Exiv2::DataBuf all = io.read(long(io.size()));
    io.close();
    // This constructor copies the bytes, which is needed because the DataBuf frees its memory on
    // return.
    return QByteArray(reinterpret_cast<const char*>(all.pData_), all.size_);
}

// `bytes` with `edit` applied to its metadata by exiv2.
template <typename Edit> QByteArray edited(const QByteArray& bytes, Edit edit)
{
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.constData()),
                                           long(bytes.size()));
    // Has to run before the edit: writeMetadata() writes what the image object holds, so metadata
    // that was not read first would be lost from the result.
    image->readMetadata();
    edit(*image);
    image->writeMetadata();
    return bytesOf(*image);
}

// Gives an empty array when Qt has no writer for the format. The test uses that to leave out the
// WebP case where the plugin is absent.
QByteArray saved(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A 1 x 1 GIF with an XMP packet in its application extension, where XMP
// lives in GIF files.
QByteArray gifWithXmp(const QByteArray& xmp)
{
    // The lengths are given explicitly throughout this function because the literals contain zero
    // bytes, at which a plain conversion would stop.
    QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13);
    gif += QByteArray("\x00\x00\x00\xFF\xFF\xFF", 6);
    // The 0x0B is the length of "XMP DataXMP", 11 characters. The packet follows without the
    // length bytes that GIF normally puts before each sub-block.
    gif += QByteArray("\x21\xFF\x0B", 3) + "XMP DataXMP" + xmp;
    for (int i = 0; i < 256; ++i) { // the "magic trailer" readers skip by
        // Counts 1, 255, 254 down to 1. A reader that takes packet bytes for sub-block lengths
        // lands somewhere in here, and the value at index i leads to i + 1 + (256 - i) = 257, the
        // second of the two zero bytes that follow. Index 0 leads to index 2 and from there to 257
        // too.
        gif += char(i == 0 ? 1 : 256 - i);
    }
    gif += QByteArray("\x00\x00", 2);
    gif += QByteArray("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B", 16);
    return gif;
}

// `jpeg` with an Extended XMP segment holding `text` right after SOI.
QByteArray withExtendedXmp(const QByteArray& jpeg, const QByteArray& text)
{
    // The name has 34 characters; the 35th byte is the zero that ends it and belongs to the
    // segment's signature.
    QByteArray payload("http://ns.adobe.com/xmp/extension/", 35);
    payload += QByteArray(32, 'A'); // the GUID of the main packet's HasExtendedXMP
    const quint32 length = quint32(text.size());
    // Writes the length of the full extended packet, highest byte first: 300 is 0x12C and gives 0,
    // 0, 1, 0x2C. As the whole text is in one segment, this equals the size of the text.
    for (const int shift : {24, 16, 8, 0}) {
        payload += char((length >> shift) & 0xFF);
    }
    payload += QByteArray(4, '\0'); // offset 0
    payload += text;
    QByteArray segment("\xFF\xE1", 2);
    // A JPEG segment length includes its own two bytes, hence the + 2. It has 16 bits, so the
    // payload can have at most 65533 bytes, 75 of which are the header built above.
    segment += char(((payload.size() + 2) >> 8) & 0xFF);
    segment += char((payload.size() + 2) & 0xFF);
    return jpeg.left(2) + segment + payload + jpeg.mid(2);
}

// `jpeg` with a thumbnail in IFD1 that carries GPS data in its own EXIF.
QByteArray withThumbnailThatHasAPlace(const QByteArray& jpeg)
{
    // The GPS tags are written into the small JPEG first. Once embedded, they sit inside the
    // thumbnail's bytes and do not appear among the tags of the outer file.
    const QByteArray thumbnail =
        edited(saved(kalvio::test::detailedPicture(16, 16), "JPEG"), [](Exiv2::Image& image) {
            image.exifData()["Exif.GPSInfo.GPSLatitudeRef"] = "N";
            image.exifData()["Exif.GPSInfo.GPSLatitude"].setValue("64/1 8/1 30/1");
        });
    return edited(jpeg, [&thumbnail](Exiv2::Image& image) {
        image.exifData()["Exif.Image.Model"] = "Kestrel K7";
        Exiv2::ExifThumb(image.exifData())
            .setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumbnail.constData()),
                              long(thumbnail.size()));
    });
}

// Whether exiv2 finds GPS data in the thumbnail of `bytes`.
bool thumbnailHasGps(const QByteArray& bytes)
{
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.constData()),
                                           long(bytes.size()));
    image->readMetadata();
    const Exiv2::DataBuf thumb = Exiv2::ExifThumbC(image->exifData()).copy();
    // No thumbnail means no GPS data in one, so a removal that drops the whole thumbnail satisfies
    // the test as well.
    if (thumb.size_ <= 0) {
        return false;
    }
    // The inner image reads from the memory of `thumb`, which therefore has to live longer; being
    // declared first, it is destroyed last.
    auto inner = Exiv2::ImageFactory::open(thumb.pData_, thumb.size_);
    inner->readMetadata();
    for (const auto& datum : inner->exifData()) {
        if (datum.groupName() == "GPSInfo") {
            return true;
        }
    }
    return false;
}

} // namespace

// Places in what exiv2 does not read or does not write: XMP in a GIF, XMP in
// a WebP, Extended XMP, a thumbnail's own EXIF, dc:coverage. A copy without
// its location has none of them; where that cannot be made, no copy is made.
TEST(RemoveLocation, LeavesNoPlaceWhereExiv2DoesNotLook)
{
    const QImage picture = kalvio::test::detailedPicture(64, 48);
    const QByteArray jpeg = saved(picture, "JPEG");
    ASSERT_FALSE(jpeg.isEmpty());
    using Removal = ExifProperties::LocationRemoval;
    // `allowed` is a list because the outcome for WebP can depend on what the exiv2 in use is able
    // to write.
    struct Case {
        const char* label;
        QByteArray bytes;
        std::vector<Removal> allowed;
    };
    std::vector<Case> cases = {
        {"GIF with XMP", gifWithXmp(kPlaceXmp), {Removal::Impossible}},
        {"JPEG with Extended XMP", withExtendedXmp(jpeg, kPlaceXmp), {Removal::Removed}},
        {"JPEG whose thumbnail has GPS", withThumbnailThatHasAPlace(jpeg), {Removal::Removed}},
    };
    cases.push_back({"JPEG with dc:coverage",
                     edited(jpeg,
                            [](Exiv2::Image& image) {
                                image.xmpData()["Xmp.dc.coverage"] = "Reykjavik harbour";
                                image.xmpData()["Xmp.dc.description"] = "boats";
                            }),
                     {Removal::Removed}});
    const QByteArray webp = saved(picture, "WEBP");
    if (!webp.isEmpty()) {
        QByteArray tagged;
        // exiv2 throws when it cannot write WebP metadata. The case is then kept with the packet
        // appended to the file, instead of being lost.
        try {
            tagged = edited(webp, [](Exiv2::Image& image) {
                image.xmpData()["Xmp.exif.GPSLatitude"] = "64,8.5N";
                image.xmpData()["Xmp.photoshop.City"] = "Reykjavik";
            });
        } catch (const std::exception&) {
            tagged = webp + kPlaceXmp; // XMP where no reader looks, but there
        }
        cases.push_back({"WebP with XMP", tagged, {Removal::Removed, Removal::Impossible}});
    }
    // Not const, as removeLocation works on c.bytes directly; `before` keeps the original.
    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QByteArray before = c.bytes;
        // Makes sure there is something to remove. The thumbnail case has neither the city nor GPS
        // as text, since EXIF stores tags as numbers, so the word "Exif" has to do for it.
        ASSERT_TRUE(before.contains("Reykjavik") || before.contains("Exif") ||
                    before.contains("GPS"));
        const Removal result = ExifProperties::removeLocation(c.bytes);
        EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), result), c.allowed.end())
            << int(result);
        if (result != Removal::Removed) {
            EXPECT_EQ(c.bytes, before) << "untouched";
            continue;
        }
        // Searches the raw bytes and does not ask exiv2, because these cases hide places where
        // exiv2 would not report them. The thumbnail's coordinates are binary and need the
        // separate check below.
        EXPECT_FALSE(c.bytes.contains("Reykjavik"));
        EXPECT_FALSE(c.bytes.contains("64,8.5N"));
        EXPECT_FALSE(thumbnailHasGps(c.bytes));
        QImage decoded;
        EXPECT_TRUE(decoded.loadFromData(c.bytes)) << "still a picture";
    }
}

// What exiv2 does not clean makes a file not provably clean; a plain file is.
TEST(RemoveLocation, ACopyIsCleanOnlyWhenNothingMayStillTellThePlace)
{
    // Builds a JPEG segment: the marker, then a big-endian length that counts its own two bytes.
    // The 14-byte EXIF payload below gets the length 16, written as 00 10.
    auto segment = [](uchar marker, const QByteArray& payload) {
        QByteArray out;
        out.append(char(0xFF)).append(char(marker));
        out.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xFF));
        return out + payload;
    };
    const QByteArray soi("\xFF\xD8", 2);
    // Not a decodable picture: a start-of-scan marker with an empty header, some bytes and the end
    // marker, just enough to give the file a segment structure.
    const QByteArray scan = QByteArray("\xFF\xDA\x00\x02", 4) + "data" + "\xFF\xD9";
    const QByteArray exif = segment(0xE1, QByteArray("Exif\0\0II*\0\x08\0\0\0", 14));
    // The declared box size 0x18 is 24 and matches the bytes: 4 for the size, 8 for "ftypheic" and
    // 12 zeros. What the cases append therefore starts after this box.
    const QByteArray heifStart = QByteArray("\0\0\0\x18", 4) + "ftypheic" + QByteArray(12, '\0');
    struct Case {
        const char* what;
        QByteArray file;
        bool mayTell;
    };
    // Several cases differ from a harmless one in a single point: a repeated EXIF block, one
    // changed byte in the EXIF header, or the item type after "infe". The drone case has its tag
    // name in capitals and must be noticed all the same.
    const Case cases[] = {
        {"a plain JPEG", soi + exif + scan, false},
        {"drone XMP", soi + segment(0xE1, "drone-dji:GPSLATITUDE=\"1\"") + scan, true},
        {"shotLocation", soi + segment(0xE1, "xmpDM:shotLocation") + scan, true},
        {"two EXIF blocks", soi + exif + exif + scan, true},
        {"an odd EXIF header",
         soi + segment(0xE1, QByteArray("Exif\0\xffII*\0\x08\0\0\0", 14)) + scan, true},
        {"a second picture", soi + segment(0xE2, QByteArray("MPF\0II*\0", 8)) + scan, true},
        {"a HEIF with an EXIF item", heifStart + "infe....Exif", true},
        {"a HEIF without one", heifStart + "infe....hvc1", false},
        // Anywhere in the file: a false alarm costs a larger file, a miss the
        // place.
        {"location words in the data", soi + scan + "longitude", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExifProperties::mayStillTellLocation(c.file), c.mayTell) << c.what;
    }
}
