// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/HeifConverter.h"
#include "platform/FilePath.h"

#include "FileSizeLimit.h"
#include "engine/ExclusiveNewFile.h"
#include "export/HeifEncoder.h"
#include "fakes/SystemLogCapture.h"
#include "support/ExifFixture.h"
#include "support/FolderListing.h"
#include "support/TestPhotos.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <sys/stat.h>

using namespace kalvio;

namespace fs = std::filesystem;
using kalvio::test::listFolder;
using kalvio::test::photo;
using kalvio::test::readFile;
using kalvio::test::TempDir;

namespace
{

// What libheif reads back from a HEIF file.
struct DecodedHeif {
    // True only when the file was read, has a primary image and its pixels decoded; the other
    // fields mean little without it.
    bool ok = false;
    int width = 0;
    int height = 0;
    bool alpha = false;
    // The raw "Exif" item, still with its 4-byte offset in front, as exifOrientation() expects;
    // empty when the file has none.
    QByteArray exif;
    QImage pixels; // RGBA8888
};

// Asks for at most one block ID, so a result other than 1 means there is no "Exif" item and the
// answer is empty.
QByteArray exifOf(heif_image_handle* handle)
{
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) != 1) {
        return {};
    }
    QByteArray block(qsizetype(heif_image_handle_get_metadata_size(handle, id)), '\0');
    heif_image_handle_get_metadata(handle, id, block.data());
    return block;
}

// Returns a picture that owns its pixels, or a null one when decoding fails, which decodeHeif()
// turns into ok = false.
QImage pixelsOf(heif_image_handle* handle)
{
    heif_image* image = nullptr;
    // Interleaved RGBA is asked for whatever the file stores, so the bytes match Format_RGBA8888
    // below. The returned error is not looked at: an image that is still null tells of the
    // failure.
    heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr);
    if (image == nullptr) {
        return {};
    }
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    // The view only borrows libheif's buffer. It needs libheif's own stride, since rows may be
    // padded beyond four bytes a pixel.
    const QImage view(plane, heif_image_get_width(image, heif_channel_interleaved),
                      heif_image_get_height(image, heif_channel_interleaved), stride,
                      QImage::Format_RGBA8888);
    // The deep copy has to come before the release, which frees the buffer the view points into.
    QImage copy = view.copy();
    heif_image_release(image);
    return copy;
}

// Reads the file back with libheif alone, independently of the converter. Any failure leaves ok
// false, so tests assert ok before trusting the sizes.
DecodedHeif decodeHeif(const QString& path)
{
    DecodedHeif out;
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    // The handle is requested only after a successful read. It is released inside the block, while
    // the context is freed on both paths.
    if (heif_context_read_from_file(context, path.toUtf8().constData(), nullptr).code ==
            heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok) {
        out.width = heif_image_handle_get_width(handle);
        out.height = heif_image_handle_get_height(handle);
        out.alpha = heif_image_handle_has_alpha_channel(handle) != 0;
        out.exif = exifOf(handle);
        out.pixels = pixelsOf(handle);
        out.ok = !out.pixels.isNull();
        heif_image_handle_release(handle);
    }
    heif_context_free(context);
    return out;
}

// The EXIF orientation in IFD0 of a HEIF "Exif" item (a 4-byte offset to the
// TIFF header, then the TIFF structure); 0 when there is none.
int exifOrientation(const QByteArray& item)
{
    if (item.size() < 4) {
        return 0;
    }
    const auto* b = reinterpret_cast<const uint8_t*>(item.constData());
    // The offset is big-endian and counts from the end of its own four bytes. With 00 00 00 06, as
    // when "Exif" and two zero bytes come before the TIFF header, start is 4 + 6 = 10.
    const size_t start = 4 + ((size_t(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3]);
    const size_t size = size_t(item.size());
    // The TIFF header takes 8 bytes: byte order, magic number and the offset of IFD0.
    if (start + 8 > size) {
        return 0;
    }
    // The header begins with "II" for little-endian and "MM" for big-endian; whatever is not 'I'
    // is read as big-endian.
    const bool little = b[start] == 'I';
    // Positions count from the TIFF header, as the offsets inside it do, not from the start of the
    // item. These readers check no bounds, so callers do it first.
    auto u16 = [&](size_t at) {
        return little ? b[start + at] | (b[start + at + 1] << 8)
                      : (b[start + at] << 8) | b[start + at + 1];
    };
    auto u32 = [&](size_t at) {
        return little ? u16(at) | (u16(at + 2) << 16) : (u16(at) << 16) | u16(at + 2);
    };
    // Bytes 4 to 7 of the header hold the offset of IFD0, commonly 8, right behind the header.
    const size_t ifd = size_t(u32(4));
    if (start + ifd + 2 > size) {
        return 0;
    }
    const int count = u16(ifd);
    // A 2-byte count is followed by entries of 12 bytes. The condition demands that the whole
    // entry fits, so a count larger than the data ends the loop early. With ifd = 8, entry 0 fills
    // bytes 10 to 21.
    for (int i = 0; i < count && start + ifd + 2 + 12 * (i + 1) <= size; ++i) {
        const size_t entry = ifd + 2 + 12 * size_t(i);
        if (u16(entry) == 0x0112) {
            // An entry is tag, type, count and value, at bytes 0, 2, 4 and 8. A 16-bit value sits
            // in the first two bytes of the value field in either byte order, so u16 reads it
            // correctly.
            return u16(entry + 8);
        }
    }
    return 0;
}

// Mean of each channel over each cell of a 4 x 4 grid, not premultiplied.
std::vector<double> cellMeans(const QImage& picture)
{
    // This format has colours not multiplied by alpha and bytes in the order R, G, B, A, so
    // channel c of pixel x is at 4 * x + c.
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    std::vector<double> means;
    for (int cy = 0; cy < 4; ++cy) {
        for (int cx = 0; cx < 4; ++cx) {
            double sum[3] = {};
            int n = 0;
            // Each cell ends where the next begins, so no pixel is skipped or counted twice. A
            // width of 231 splits at 0, 57, 115, 173 and 231. The picture must be at least 4 x 4,
            // or some cells hold no pixel and n stays 0.
            for (int y = cy * rgba.height() / 4; y < (cy + 1) * rgba.height() / 4; ++y) {
                const uchar* line = rgba.constScanLine(y);
                for (int x = cx * rgba.width() / 4; x < (cx + 1) * rgba.width() / 4; ++x, ++n) {
                    for (int c = 0; c < 3; ++c) {
                        sum[c] += line[4 * x + c];
                    }
                }
            }
            for (double s : sum) {
                // Cells go row by row with three values each, 48 in all; value i belongs to cell i
                // / 3 and channel i % 3.
                means.push_back(s / n);
            }
        }
    }
    return means;
}

// Serves both as the render step given to the converter and as the source of the expected pixels,
// so the two can be compared.
RenderResult renderSource(const std::filesystem::path& path)
{
    return SourceRenderer::render(path, false);
}

// fromStdString reads the bytes as UTF-8, so this suits only paths that are valid UTF-8. A source
// with other bytes in its name is passed as a path instead.
QString q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// The members must stay in this order, as each initializer uses the one before. Only "out" is
// created here; making the HEIF folder inside it is left to the converter.
struct OutputFolder {
    TempDir dir;
    fs::path folder = dir.path() / "out";
    fs::path heif = folder / "HEIF";
    OutputFolder() { fs::create_directory(folder); }
};

} // namespace

// A photo whose name is not UTF-8 converts like any other; the HEIF's name
// keeps the name's bytes.
TEST(HeifConverter, ANameThatIsNotUtf8KeepsItsBytes)
{
    KALVIO_REQUIRE_PHOTOS();
    OutputFolder out;
    // The byte E9 followed by a dot is not valid UTF-8.
    const fs::path source = out.folder / "caf\xe9.jpg";
    fs::copy_file(photo("orientation_1.jpg"), source);
    const HeifResult result = HeifConverter::convertFile(source, q(out.folder), renderSource);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(fs::is_regular_file(out.heif / "caf\xe9.heic"));
    // The reported text spells the byte as a backslash, an x and two hex digits, while the name on
    // disk, checked above, holds the byte itself.
    EXPECT_EQ(result.heifPath, q(out.heif) + QStringLiteral("/caf\\xe9.heic"));
}

TEST(HeifConverter, ConvertsThePhotoUprightWithItsExif)
{
    KALVIO_REQUIRE_PHOTOS();
    OutputFolder out;
    const QString source = QString::fromStdString(photo("orientation_6.jpg"));

    const HeifResult result =
        HeifConverter::convertFile(pathFromText(source), q(out.folder), renderSource);

    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.sourcePath, pathFromText(source));
    EXPECT_EQ(result.heifPath, q(out.heif / "orientation_6.heic"));
    const DecodedHeif heif = decodeHeif(result.heifPath);
    ASSERT_TRUE(heif.ok);
    // Stored 308 x 231 with orientation 6: upright it stands 231 x 308.
    EXPECT_EQ(heif.width, 231);
    EXPECT_EQ(heif.height, 308);
    EXPECT_FALSE(heif.alpha);
    ASSERT_FALSE(heif.exif.isEmpty());
    // The source says 6. Copied unchanged, that would make a reader that honours the tag turn the
    // upright picture once more.
    EXPECT_EQ(exifOrientation(heif.exif), 1) << "the pixels are upright already";
    // HEVC at the encoder's default quality with 4:2:0 chroma changes pixels,
    // but the mean over a sixteenth of the picture stays within a few levels;
    // a turned, mirrored or channel-swapped picture misses by far more.
    const std::vector<double> expected = cellMeans(renderSource(pathFromText(source)).bitmap);
    const std::vector<double> actual = cellMeans(heif.pixels);
    // Both lists are indexed together below, so a difference in length has to stop the test here.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], 8.0) << "cell " << i / 3 << " channel " << i % 3;
    }
    // A complete listing also shows that no temporary file stays behind.
    EXPECT_EQ(listFolder(out.heif), std::vector<std::string>{"orientation_6.heic"});
}

// A HEIF export is never readable by more people than its source.
TEST(HeifConverter, TheExportKeepsTheSourcesPrivacy)
{
    KALVIO_REQUIRE_PHOTOS();
    // umask can only be read by setting it, so a value is put in and the old one restored at once.
    // It applies to the whole process.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    for (const mode_t mode : {mode_t(0600), mode_t(0644)}) {
        SCOPED_TRACE(mode);
        OutputFolder out;
        const fs::path source = out.dir.path() / "private.jpg";
        fs::copy_file(photo("orientation_1.jpg"), source);
        // chmod is not subject to the umask, so the source gets exactly this mode, whatever the
        // copy brought along.
        ASSERT_EQ(::chmod(source.c_str(), mode), 0);
        const HeifResult result = HeifConverter::convertFile(source, q(out.folder), renderSource);
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        struct stat st {
        };
        ASSERT_EQ(::stat(result.heifPath.toUtf8().constData(), &st), 0);
        // The umask may still take bits away: under 077 a source with 0644 gives 0600, under 022
        // it stays 0644. The 0777 strips the file type from st_mode.
        EXPECT_EQ(st.st_mode & 0777, mode & ~mask);
    }
}

TEST(HeifConverter, EmbedsTheCameraExifOfTheSource)
{
    KALVIO_REQUIRE_PHOTOS();
    OutputFolder out;
    const HeifResult result =
        HeifConverter::convertFile(photo("nikon_d750_small.jpg"), q(out.folder), renderSource);
    ASSERT_TRUE(result.ok);
    const DecodedHeif heif = decodeHeif(result.heifPath);
    ASSERT_TRUE(heif.ok);
    EXPECT_EQ(heif.width, 800);
    EXPECT_EQ(heif.height, 534);
    // EXIF stores the model as plain ASCII, so a byte search finds it without parsing the tags.
    EXPECT_TRUE(heif.exif.contains("NIKON D750"));
}

// With "remove location" on, the camera data goes into the HEIF without its
// GPS part; without it, with.
TEST(HeifConverter, TheCameraDataLeavesTheLocationOutWhenAsked)
{
    KALVIO_REQUIRE_PHOTOS();
    OutputFolder out;
    // The location is written into the copy first, so that its absence later can only come from
    // the removal.
    const std::string source =
        kalvio::test::taggedCopy(out.dir, "nikon_d750_small.jpg", "place.jpg",
                                 {{"Exif.GPSInfo.GPSVersionID", "2 3 0 0"},
                                  {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                                  {"Exif.GPSInfo.GPSLatitude", "48/1 51/1 2358/100"}});
    // The GPS IFD's pointer tag, in either byte order.
    auto hasGps = [](const QByteArray& exif) {
        // Tag 0x8825 followed by type 4 (LONG), first little-endian, then big-endian. The length
        // is given because the bytes contain zeros, which would otherwise end the string early.
        return exif.contains(QByteArray("\x25\x88\x04\x00", 4)) ||
               exif.contains(QByteArray("\x88\x25\x00\x04", 4));
    };
    // The run that keeps the location proves that hasGps() can find it; without that, the run that
    // removes it would pass for nothing.
    for (const bool remove : {false, true}) {
        SCOPED_TRACE(remove);
        const HeifResult result =
            HeifConverter::convertFile(source, q(out.folder), renderSource, remove);
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        const DecodedHeif heif = decodeHeif(result.heifPath);
        ASSERT_TRUE(heif.ok);
        EXPECT_TRUE(heif.exif.contains("NIKON D750")) << "the camera stays";
        EXPECT_EQ(hasGps(heif.exif), !remove);
    }
}

TEST(HeifConverter, KeepsTransparency)
{
    KALVIO_REQUIRE_PHOTOS();
    OutputFolder out;
    const QString source = QString::fromStdString(photo("png_rgba_cutout_car.png"));
    const RenderResult render = renderSource(pathFromText(source));
    // If rendering itself lost the alpha, the checks on the HEIF below would blame the wrong step.
    ASSERT_TRUE(HeifEncoder::hasTransparency(render.bitmap));

    const HeifResult result =
        HeifConverter::convertFile(pathFromText(source), q(out.folder), renderSource);

    ASSERT_TRUE(result.ok);
    const DecodedHeif heif = decodeHeif(result.heifPath);
    ASSERT_TRUE(heif.ok);
    EXPECT_TRUE(heif.alpha);
    EXPECT_EQ(heif.width, 480);
    EXPECT_EQ(heif.height, 360);
    // Fully transparent corners stay (nearly) transparent, the car stays opaque.
    EXPECT_LT(qAlpha(heif.pixels.convertToFormat(QImage::Format_ARGB32).pixel(0, 0)), 16);
    // (240, 200) lies near the middle of the 480 x 360 picture, on the car. The limits leave room
    // for small changes of alpha in encoding.
    EXPECT_GT(qAlpha(heif.pixels.convertToFormat(QImage::Format_ARGB32).pixel(240, 200)), 240);
}

// Converting again replaces the earlier file (and the later of two sources
// differing only in their extension wins), but a file of the user's that has
// the name is never touched.
TEST(HeifConverter, ReplacesItsOwnEarlierFileButNeverAUsersFile)
{
    KALVIO_REQUIRE_PHOTOS();
    OutputFolder out;
    const QString source = QString::fromStdString(photo("orientation_1.jpg"));
    const HeifResult first =
        HeifConverter::convertFile(pathFromText(source), q(out.folder), renderSource);
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    // The replacement checked below depends on this tag, which marks a file as the converter's
    // own. Where the file system cannot store it, the test is skipped.
    if (!kalvio::engine::ExclusiveNewFile::hasTag(first.heifPath.toStdString(), "user.kalvio.made",
                                                  "heif")) {
        GTEST_SKIP() << "no user extended attributes in " << out.folder;
    }
    // A smaller second picture shows which conversion the file holds.
    const TempDir other;
    // Same stem, other extension: both sources lead to orientation_1.heic.
    const fs::path png = other.path() / "orientation_1.png";
    ASSERT_TRUE(QImage(32, 24, QImage::Format_RGB32).save(q(png)));
    const HeifResult second = HeifConverter::convertFile(png, q(out.folder), renderSource);
    ASSERT_TRUE(second.ok) << second.error.toStdString();
    EXPECT_EQ(second.heifPath, first.heifPath);
    EXPECT_EQ(listFolder(out.heif), std::vector<std::string>{"orientation_1.heic"});
    EXPECT_EQ(decodeHeif(second.heifPath).width, 32);

    // Now the name belongs to a file the user put there.
    fs::remove(out.heif / "orientation_1.heic");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next conversion. The new file carries no tag.
    std::ofstream(out.heif / "orientation_1.heic") << "the user's own file";
    const HeifResult third =
        HeifConverter::convertFile(pathFromText(source), q(out.folder), renderSource);
    const HeifResult fourth =
        HeifConverter::convertFile(pathFromText(source), q(out.folder), renderSource);
    EXPECT_EQ(third.heifPath, q(out.heif / "orientation_1 2.heic"));
    // The fourth run passes over the user's file again, then replaces the " 2" file, which is the
    // converter's own, instead of moving on to " 3".
    EXPECT_EQ(fourth.heifPath, third.heifPath);
    EXPECT_EQ(readFile(out.heif / "orientation_1.heic"), "the user's own file");
    // A space (0x20) sorts before a dot (0x2E), hence this order.
    EXPECT_EQ(listFolder(out.heif),
              (std::vector<std::string>{"orientation_1 2.heic", "orientation_1.heic"}));
    EXPECT_TRUE(decodeHeif(fourth.heifPath).ok);
}

// Copy 1 is the plain name; from 2 on the number is put before the extension.
struct NameCase {
    QString source;
    int copy;
    QString expected;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of NameCase.
void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.source.toStdString() << " copy " << c.copy;
}

class HeifName : public testing::TestWithParam<NameCase>
{
};

TEST_P(HeifName, DropsOnlyTheLastExtension)
{
    EXPECT_EQ(HeifConverter::heifName(pathFromText(GetParam().source), GetParam().copy),
              GetParam().expected.toStdString());
}

// A leading dot does not start an extension, so ".jpg" is all stem and becomes ".jpg.heic". In "a
// b.c d.tiff" only ".tiff" goes, and copy 3 gives "a b.c d 3.heic".
INSTANTIATE_TEST_SUITE_P(Cases, HeifName,
                         testing::Values(NameCase{"/p/IMG_0042.JPG", 1, "IMG_0042.heic"},
                                         NameCase{"/p/holiday.photo.jpg", 1, "holiday.photo.heic"},
                                         NameCase{"/p/IMG_0042.JPG", 2, "IMG_0042 2.heic"},
                                         NameCase{"/p/scan", 1, "scan.heic"},
                                         NameCase{"/p/.jpg", 1, ".jpg.heic"},
                                         NameCase{"/p/a b.c d.tiff", 3, "a b.c d 3.heic"}));

TEST(HeifConverter, FolderIsTheOutputFolderWithTildeExpandedPlusHeif)
{
    // HOME belongs to the whole process. The checks are EXPECTs, which go on after a failure, so
    // the line that restores it is still reached.
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", "/home/someone");
    // The slash at the end of the setting must not lead to a doubled one before HEIF.
    EXPECT_EQ(HeifConverter::heifFolder("~/Pictures/Kalvio/"),
              "/home/someone/Pictures/Kalvio/HEIF");
    EXPECT_EQ(HeifConverter::heifFolder("/data/out"), "/data/out/HEIF");
    qputenv("HOME", savedHome);
}

struct HeifFailureCase {
    // Also becomes part of the test's name, so it may hold only letters, digits and underscores,
    // and must be unique.
    const char* label;
    // Runs once the output folder exists, so it can also put an obstacle there.
    std::function<QString(const OutputFolder&)> prepare; // returns the source path
    bool outputFolderMissing;
    // Both the error shown in the result and the start of the last log line, after its prefix.
    QString expected;
};

void PrintTo(const HeifFailureCase& c, std::ostream* os)
{
    *os << c.label;
}

class HeifFailure : public testing::TestWithParam<HeifFailureCase>
{
};

TEST_P(HeifFailure, ReportsTheTextAndWritesNoHeif)
{
    OutputFolder out;
    SystemLogCapture log;
    const QString source = GetParam().prepare(out);
    // "missing" is never created by the test, so the converter meets an output folder that does
    // not exist.
    const fs::path folder = GetParam().outputFolderMissing ? out.folder / "missing" : out.folder;

    const HeifResult result =
        HeifConverter::convertFile(pathFromText(source), q(folder), renderSource);

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, GetParam().expected);
    EXPECT_TRUE(result.heifPath.isEmpty());
    // The converter may create HEIF inside the output folder, but not the output folder itself.
    EXPECT_FALSE(fs::exists(out.folder / "missing"));
    // An empty HEIF folder is allowed, as it may have been made before the source turned out to be
    // unusable. In HeifIsAFile the path is a plain file and this check does not apply.
    if (fs::is_directory(out.heif)) {
        EXPECT_TRUE(listFolder(out.heif).empty());
    }
    // last() needs a list that is not empty, so this has to be an ASSERT.
    ASSERT_FALSE(log.lines().isEmpty());
    EXPECT_TRUE(log.lines().last().startsWith("HeifSelectedFile: " + GetParam().expected));
}

// The first two cases name an a.jpg that does not exist and still expect the directory error, so
// they also fix the order: the folder is dealt with before the source.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeifFailure,
    testing::Values(HeifFailureCase{"OutputFolderMissing",
                                    [](const OutputFolder& o) { return q(o.dir.path() / "a.jpg"); },
                                    true, "Cannot create HEIF directory"},
                    HeifFailureCase{"HeifIsAFile",
                                    [](const OutputFolder& o) {
                                        // A plain file with the folder's name makes it impossible
                                        // to create the folder.
                                        std::ofstream(o.heif) << "not a folder";
                                        return q(o.dir.path() / "a.jpg");
                                    },
                                    false, "Cannot create HEIF directory"},
                    HeifFailureCase{"SourceGone",
                                    [](const OutputFolder& o) { return q(o.dir.path() / "a.jpg"); },
                                    false, "Selected file does not exist."},
                    HeifFailureCase{"NoSource", [](const OutputFolder&) { return QString(); },
                                    false, "Selected file does not exist."},
                    HeifFailureCase{"SourceIsNoImage",
                                    [](const OutputFolder& o) {
                                        // The name ends in .jpg, so the failure has to come from
                                        // the content.
                                        std::ofstream(o.dir.path() / "notes.jpg")
                                            << "plain text, not a JPEG";
                                        return q(o.dir.path() / "notes.jpg");
                                    },
                                    false, "Cannot read selected file"}),
    [](const testing::TestParamInfo<HeifFailureCase>& info) { return info.param.label; });

// An empty output setting must not put a HEIF folder wherever the program
// happens to have been started.
TEST(HeifConverter, NoOutputFolderWritesNothingInTheWorkingFolder)
{
    KALVIO_REQUIRE_PHOTOS();
    TempDir cwd;
    // The working folder is shared by the whole process. It is restored before the checks and
    // before the temporary folder goes out of scope.
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(q(cwd.path())));
    const HeifResult result =
        HeifConverter::convertFile(photo("orientation_1.jpg"), QString(), renderSource);
    QDir::setCurrent(saved);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "Cannot create HEIF directory");
    // With an empty setting taken as a relative path, a HEIF folder would turn up here.
    EXPECT_TRUE(listFolder(cwd.path()).empty());
}

TEST(HeifConverter, AHeifFileIsNeverLeftAsAStub)
{
    KALVIO_REQUIRE_PHOTOS();
    OutputFolder out;
    const QString source = QString::fromStdString(photo("nikon_d750_small.jpg"));
    // Declared outside the block so that the limit has ended before the checks run, as it holds
    // for every file this process writes.
    HeifResult result;
    {
        kalvio::test::FileSizeLimit limit(4096); // the HEIF of this photo is far larger
        result = HeifConverter::convertFile(pathFromText(source), q(out.folder), renderSource);
    }
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "Cannot write HEIF file");
    EXPECT_TRUE(listFolder(out.heif).empty()) << "no partial or temporary file";
}

TEST(HeifConverter, ConvertsOnAWorkerAndReportsOnTheMainThread)
{
    KALVIO_REQUIRE_PHOTOS();
    OutputFolder out;
    // Written on the worker and read on the main thread, hence atomic.
    std::atomic<QThread*> renderThread = nullptr;
    HeifConverter converter([&](const std::filesystem::path& path) {
        renderThread = QThread::currentThread();
        return renderSource(path);
    });
    QThread* reportThread = nullptr;
    // Connected without a context object, the lambda runs in the thread that emits the signal. It
    // therefore records where the report is really sent from; a context object would have Qt move
    // the call to that object's thread.
    QObject::connect(&converter, &HeifConverter::finished,
                     [&](const HeifResult&) { reportThread = QThread::currentThread(); });
    // The spy must be connected before the first convert() so that it misses no report.
    QSignalSpy finished(&converter, &HeifConverter::finished);
    const QString a = QString::fromStdString(photo("orientation_1.jpg"));
    const QString b = QString::fromStdString(photo("orientation_8.jpg"));

    converter.convert(pathFromText(a), q(out.folder));
    converter.convert(pathFromText(b), q(out.folder));
    // No events have been processed since the calls, so both photos still count as pending, even
    // if the worker is already done with one.
    EXPECT_EQ(converter.pending(), 2);
    // Waiting comes first, so that the work is over when the event loop below delivers the reports
    // to this thread.
    converter.waitForDone();
    QCoreApplication::processEvents();

    // The entries are read by index below, so a missing report has to end the test here.
    ASSERT_EQ(finished.count(), 2);
    const auto first = finished.at(0).at(0).value<HeifResult>();
    const auto second = finished.at(1).at(0).value<HeifResult>();
    // Reports arrive in the order of the requests, and each names its own source.
    EXPECT_EQ(first.sourcePath, pathFromText(a));
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(second.sourcePath, pathFromText(b));
    EXPECT_EQ(second.heifPath, q(out.heif / "orientation_8.heic"));
    EXPECT_EQ(converter.pending(), 0);
    EXPECT_NE(renderThread.load(), QThread::currentThread());
    EXPECT_EQ(reportThread, QThread::currentThread());
}
