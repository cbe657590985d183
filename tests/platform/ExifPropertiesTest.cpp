// SPDX-License-Identifier: GPL-3.0-or-later
// The EXIF block for a new file, with the choices the optimized JPEG makes:
// maker notes, location, colour space and the upright size.
#include "platform/ExifProperties.h"
#include "support/ExifFixture.h"
#include "support/TestPhotos.h"

#include <QFile>
#include <QImage>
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
    Exiv2::ExifData data;
    Exiv2::ExifParser::decode(data, reinterpret_cast<const Exiv2::byte*>(block.constData()),
                              uint32_t(block.size()));
    Entries entries;
    for (const Exiv2::Exifdatum& datum : data) {
        // A key that occurs more than once keeps only its last value.
        entries[datum.key()] = datum.toString();
    }
    return entries;
}

// Reads the file anew on each call, so two calls with different options share no state and their
// results can be compared key by key.
Entries blockOf(const std::string& path, const ExifProperties::BlockOptions& options)
{
    return decodeBlock(ExifProperties(QString::fromStdString(path)).exifBlock(options));
}

bool isMakerKey(const std::string& key)
{
    // Position 5 is just past "Exif.", so the next dot ends the group name: in
    // "Exif.Canon.OwnerName" it is at 10, and the group is "Canon".
    const size_t dot = key.find('.', 5);
    // The group "MakerNote" holds exiv2's own notes on where a maker note lies and in which byte
    // order, not tags of the maker, so it is left out.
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
        // Makes sure there is a location to begin with. Otherwise the comparison below could pass
        // with two empty maps.
        ASSERT_GE(sourceGps.size(), 5u);

        ExifProperties::BlockOptions options;
        const Entries kept = blockOf(path, options);
        EXPECT_EQ(withPrefix(kept, "Exif.GPSInfo."), sourceGps);
        // This tag in the main directory points to the GPS directory, so the two have to stay or
        // go together.
        EXPECT_EQ(kept.count("Exif.Image.GPSTag"), 1u);

        options.removeLocation = true;
        const Entries removed = blockOf(path, options);
        EXPECT_TRUE(withPrefix(removed, "Exif.GPSInfo.").empty());
        EXPECT_EQ(removed.count("Exif.Image.GPSTag"), 0u) << "no pointer to a GPS IFD";
        // One tag from the main directory and one from the photo directory show that only the
        // location went.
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
        // The make has to be there because exiv2 chooses the maker note's format by it. It is no
        // maker tag itself, so the check of what was written starts at index 1.
        ExifValues values = {{"Exif.Image.Make", c.make}};
        for (const ExifValues* part : {&c.note, &c.preview, &c.placeNames}) {
            values.insert(values.end(), part->begin(), part->end());
        }
        const std::string path =
            kalvio::test::taggedCopy(dir, "orientation_6.jpg", "note.jpg", values);
        // Read back from the copy before any block is built: a tag exiv2 never wrote would
        // otherwise pass for one that was removed.
        const Entries written = makerEntries(kalvio::test::readExif(path));
        for (size_t i = 1; i < values.size(); ++i) {
            ASSERT_EQ(written.count(values[i].first), 1u) << "exiv2 wrote " << values[i].first;
        }

        ExifProperties::BlockOptions options;
        options.keepMakerNotes = true;
        const Entries withNotes = makerEntries(blockOf(path, options));
        Entries expected;
        for (const ExifValues* part : {&c.note, &c.placeNames}) {
            for (const auto& [key, text] : *part) {
                // The expected text comes from the copy as read back, not from the table, so both
                // sides of the comparison are in the form exiv2 prints.
                expected[key] = written.at(key);
            }
        }
        for (const auto& [key, text] : expected) {
            EXPECT_EQ(withNotes.count(key), 1u) << key;
            // at() throws on a missing key. With the check in front, an absent tag is a failed
            // comparison and the other keys are still tested.
            EXPECT_EQ(withNotes.count(key) ? withNotes.at(key) : "", text) << key;
        }
        // The preview goes even though maker notes are kept and nothing was said about the
        // location.
        for (const auto& [key, text] : c.preview) {
            EXPECT_EQ(withNotes.count(key), 0u) << key;
        }

        // The same options go on, so maker notes are still asked for and only the place names may
        // disappear: for Panasonic the quality stays while city and landmark go.
        options.removeLocation = true;
        const Entries withoutPlaces = makerEntries(blockOf(path, options));
        for (const auto& [key, text] : c.note) {
            EXPECT_EQ(withoutPlaces.count(key), 1u) << key;
        }
        for (const auto& [key, text] : c.placeNames) {
            EXPECT_EQ(withoutPlaces.count(key), 0u) << key;
        }

        EXPECT_TRUE(makerEntries(blockOf(path, ExifProperties::BlockOptions{})).empty())
            << "maker notes stay only when asked";
    }
}

TEST(ExifBlockOptions, AMakerNoteExiv2CannotTakeApartIsDropped)
{
    KALVIO_REQUIRE_PHOTOS();
    TempDir dir;
    const std::string path =
        kalvio::test::taggedCopy(dir, "orientation_6.jpg", "unknown.jpg",
                                 {{"Exif.Image.Make", "Acme Optical Works"},
                                  {"Exif.Photo.MakerNote", "1 0 2 0 0 0 0 0 64 0 0 0"}});
    // Shows that the raw note is in the source, so that its absence from the block means it was
    // dropped.
    ASSERT_EQ(kalvio::test::readExif(path).count("Exif.Photo.MakerNote"), 1u);
    ExifProperties::BlockOptions options;
    options.keepMakerNotes = true;
    const Entries block = blockOf(path, options);
    EXPECT_EQ(block.count("Exif.Photo.MakerNote"), 0u);
    // Losing the note must not cost the rest of the block.
    EXPECT_EQ(block.at("Exif.Image.Make"), "Acme Optical Works");
}

TEST(ExifBlockOptions, ColourSpaceAndSizeDescribeTheNewPixels)
{
    KALVIO_REQUIRE_PHOTOS();
    const std::string path = kalvio::test::photo("orientation_6.jpg");
    const Entries plain = blockOf(path, ExifProperties::BlockOptions{});
    // EXIF uses 1 for sRGB and 65535 for uncalibrated. Without options the block says nothing new
    // about the pixels, and the width is still that of the picture before it is turned.
    EXPECT_EQ(plain.at("Exif.Photo.ColorSpace"), "65535");
    EXPECT_EQ(plain.at("Exif.Photo.PixelXDimension"), "308");

    ExifProperties::BlockOptions options;
    options.srgbPixels = true;
    // The size after turning: the 308 that was the width above becomes the height.
    options.pixelSize = QSize(231, 308);
    const Entries upright = blockOf(path, options);
    // Pixels that are already upright need orientation 1, or a viewer would turn them a second
    // time.
    EXPECT_EQ(upright.at("Exif.Image.Orientation"), "1");
    EXPECT_EQ(upright.at("Exif.Photo.ColorSpace"), "1");
    EXPECT_EQ(upright.at("Exif.Photo.PixelXDimension"), "231");
    EXPECT_EQ(upright.at("Exif.Photo.PixelYDimension"), "308");
    // Tags the source lacks are not invented.
    const Entries noSize = blockOf(kalvio::test::photo("greyscale_concert.jpg"), options);
    // The same options are passed, pixel size included, yet the tag is only ever updated and not
    // added.
    EXPECT_EQ(noSize.count("Exif.Photo.PixelXDimension"), 0u);
}

namespace
{

// A file that cannot be opened gives an empty array, which callers have to rule out before they
// compare contents.
QByteArray fileBytes(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Matches by prefix, so "Exif.GPSInfo." covers the whole group and "Xmp.exif.GPS" each XMP tag
// that starts that way. A key shorter than the prefix does not match.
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
    // Holds the place in EXIF, in the maker note, in XMP and in IPTC. Next to it in the last three
    // is a tag that has to survive: quality, description and byline.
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
    // The 8 places in the tagged copy are the seven tags written above, namely the maker note's
    // city, two GPS tags, two XMP and two IPTC tags, plus the pointer to the GPS directory that
    // exiv2 adds.
    const std::vector<Case> cases = {
        {tagged, Removal::Removed, 8},
        {kalvio::test::photo("nikon_d800e_display_p3.jpg"), Removal::Removed, 11},
        {kalvio::test::photo("orientation_1.jpg"), Removal::NoneThere, 0},
        {kalvio::test::photo("heic_iphone7.heic"), Removal::Impossible, 0},
        {dir.file("garbage.jpg"), Removal::Impossible, 0},
    };
    // The table holds only the path, so the file can be written after it, but it has to exist
    // before the loop, which stops at empty content.
    QFile garbage(QString::fromStdString(dir.file("garbage.jpg")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("\xFF\xD8 this is no photo");
    // Closing writes out what is buffered, so that the loop reads the whole content.
    garbage.close();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QByteArray before = fileBytes(c.path);
        ASSERT_FALSE(before.isEmpty());
        // The removal works in place on this array, and the other one stays as it was for the
        // comparison.
        QByteArray bytes = before;
        EXPECT_EQ(ExifProperties::removeLocation(bytes), c.expected);
        // Both other outcomes have to leave each byte alone, and there is no new copy to examine.
        if (c.expected != Removal::Removed) {
            EXPECT_EQ(bytes, before) << "untouched";
            continue;
        }
        const std::string copy = dir.file("copy.jpg");
        QFile out(QString::fromStdString(copy));
        // The same name serves each case that gets this far, so the previous copy's content has to
        // go.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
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
        // The places are counted in the source. Without this a source that had none would pass the
        // loop above unchecked.
        EXPECT_GE(places, c.placesBefore);
        for (const char* key : {"Exif.Image.Model", "Exif.Photo.PixelXDimension"}) {
            EXPECT_EQ(kept.at(key), all.at(key)) << key;
        }
        // Only the tagged copy is known to carry these neighbours of the removed tags.
        if (c.path == tagged) {
            for (const char* key :
                 {"Exif.Panasonic.Quality", "Xmp.dc.description", "Iptc.Application2.Byline"}) {
                EXPECT_EQ(kept.count(key), 1u) << key;
            }
        }
        QImage original(QString::fromStdString(c.path));
        // Two null images compare equal, so a source that fails to load would make the pixel check
        // meaningless.
        EXPECT_FALSE(original.isNull());
        EXPECT_EQ(QImage(QString::fromStdString(copy)), original) << "the same pixels";
    }
}
