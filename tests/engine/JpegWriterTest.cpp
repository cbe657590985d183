// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Engine.h"
#include "engine/FileOptimizer.h"
#include "support/FolderListing.h"
#include "support/ImageMat.h"
#include "support/JpegSegments.h"
#include "support/TestPhotos.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;
using namespace kalvio::engine;
using kalvio::test::appSegments;
using kalvio::test::JpegSegment;
using kalvio::test::listFolder;
using kalvio::test::readFile;
using kalvio::test::TempDir;

namespace
{

// A write's answer as these tests read it: the path written, or the error's
// fixed text and its reason.
struct Written {
    // The success flag decides what the other members hold: on success text is the path and reason
    // stays empty, on failure text is the error's message. The constructor is not explicit, so a
    // Result converts wherever a Written is expected.
    Written(const Result<std::string>& result)
        : ok(result.ok()), text(ok ? result.value() : result.error().message),
          reason(ok ? std::string() : result.error().reason)
    {
    }
    // The pointer belongs to text, so it is good only as long as this Written lives and text is
    // not changed.
    const char* get() const { return text.c_str(); }
    // This must stay declared before text and reason: members are initialised in the order of
    // their declaration, and both of those read it.
    bool ok;
    std::string text;
    std::string reason;
};

// A null folder and an empty one are different requests. Null becomes nullopt, which the write
// refuses as a bad export path, while "" is kept as an empty string and puts the output next to
// its source.
OutputPlace place(const std::string& source, const char* folder, bool omitSuffix = false)
{
    return OutputPlace{source, folder ? std::optional<std::string>(folder) : std::nullopt,
                       omitSuffix};
}

std::string naming(const std::string& source, int omitSuffix, const char* folder)
{
    return optimizedPath(place(source, folder, omitSuffix != 0));
}

// Creates the file or empties an existing one; its folder must already be there. The stream is a
// temporary, so it is flushed and closed by the end of the statement and the content can be read
// straight after the call.
void touch(const std::string& path, const std::string& content = "x")
{
    std::ofstream(path) << content;
}

// SOF2 marks a progressive DCT frame.
bool isProgressiveJpeg(const std::string& bytes)
{
    // A plain byte search is enough for the marker because entropy-coded data follows a 0xFF byte
    // with a stuffed zero or a restart marker, so coded pixels cannot yield FF C2.
    return bytes.size() > 4 && bytes.compare(0, 2, "\xFF\xD8") == 0 &&
           bytes.find("\xFF\xC2") != std::string::npos;
}

// Noise 64 wide and 48 high from a fixed seed, so separate calls give the same pixels. The matrix
// dies on return, which is why a clone is handed back instead of what imageOf made from it.
Image testImage()
{
    cv::Mat m(48, 64, CV_8UC3);
    cv::RNG(1).fill(m, cv::RNG::UNIFORM, 0, 256);
    return kalvio::test::imageOf(m).clone();
}

} // namespace

TEST(MakeOptimizedPath, NamesByTheRules)
{
    TempDir tmp;
    const std::string d = tmp.str();
    fs::create_directories(d + "/a/b");
    fs::create_directories(d + "/out");
    struct Case {
        std::string source;
        int omit;
        std::string folder;
        std::string expected;
    };
    // The cases fix an order of steps: the last extension goes first, then leading dots. ".hidden"
    // is all extension and leaves an empty base, while ".x.png" becomes ".x" and then "x". A dot
    // in a folder's name ("a.dir") is no extension, and the folder is joined with a slash even if
    // it ends in one, hence "/out//photo". Nothing here needs the source to exist.
    const std::vector<Case> cases = {
        {d + "/a/b/photo.tar.gz", 0, "", d + "/a/b/photo.tar_optimized.jpg"},
        {d + "/a/.hidden", 0, "", d + "/a/_optimized.jpg"},
        {d + "/a/noext", 0, "", d + "/a/noext_optimized.jpg"},
        {"photo.png", 0, d + "/out/", d + "/out//photo_optimized.jpg"},
        {d + "/a/b/IMG_1.jpeg", 1, d + "/out", d + "/out/IMG_1.jpg"},
        {d + "/a.dir/noext", 0, "", d + "/a.dir/noext_optimized.jpg"},
        // A backslash is a character on Linux, and an output is never hidden.
        {d + "/a/back\\slash.jpg", 0, "", d + "/a/back\\slash_optimized.jpg"},
        {"C:\\pics\\IMG_2.JPG", 0, d + "/out", d + "/out/C:\\pics\\IMG_2_optimized.jpg"},
        {d + "/a/..jpg", 0, "", d + "/a/_optimized.jpg"},
        {d + "/a/.x.png", 0, "", d + "/a/x_optimized.jpg"},
        {"bare.png", 0, "", "bare_optimized.jpg"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(naming(c.source, c.omit, c.folder.c_str()), c.expected) << c.source;
    }
}

// A source whose name is at the limit of a folder entry (255 bytes) gets an
// output name within it: the base gives way, never in a character's middle,
// and the JPEG is written.
TEST(MakeOptimizedPath, LongNamesAreShortenedToFit)
{
    TempDir tmp;
    // 251 letters and the 4 bytes of ".jpg" make exactly 255.
    const std::string longAscii = std::string(251, 'a') + ".jpg";
    std::string longUtf8;
    // Two bytes at a time the loop stops at exactly 250, which is 125 characters; the "e.jpg"
    // added below brings this name to 255 as well.
    while (longUtf8.size() < 250) {
        longUtf8 += "\xc3\xa9"; // é, two bytes
    }
    longUtf8 += "e.jpg";
    for (const std::string& name : {longAscii, longUtf8}) {
        ASSERT_EQ(name.size() <= 255, true);
        const std::string source = tmp.file(name);
        {
            std::ofstream(source) << "x";
        }
        const std::string path = naming(source, 0, "");
        const std::string written = fs::path(path).filename().string();
        // The suffix and extension take 14 bytes, so at most 241 of the 255 are left for the base.
        // That is odd, so in the name made of two-byte characters a plain cut at 241 would split
        // one.
        EXPECT_LE(written.size(), 255u) << written;
        EXPECT_TRUE(written.ends_with("_optimized.jpg")) << written;
        EXPECT_EQ(written.substr(0, 10), name.substr(0, 10));
        // No half character at the cut: the name is valid UTF-8 up to the suffix.
        const std::string stem = written.substr(0, written.size() - 14);
        // A UTF-8 lead byte has its two top bits set: 0xC3 & 0xC0 is 0xC0 and fails, whereas the
        // continuation byte 0xA9 gives 0x80 and the letter 'a' gives 0x40.
        EXPECT_NE(static_cast<unsigned char>(stem.back()) & 0xC0, 0xC0u) << "cut after a lead byte";
        // The file has to be really written here, not only named: the check further down expects a
        // number, and that appears only once the first name is taken.
        Written result(writeOptimizedJpeg(place(source, ""), 75, testImage()));
        ASSERT_TRUE(result.ok) << result.text << " (" << result.reason << ")";
        EXPECT_EQ(result.text, path);
        // The next one takes a number and still fits.
        const std::string next = fs::path(naming(source, 0, "")).filename().string();
        EXPECT_LE(next.size(), 255u);
        EXPECT_TRUE(next.ends_with("_optimized1.jpg")) << next;
    }
}

// Any name something has is taken: a file, a folder, a link that leads
// nowhere or in a loop (a new file can never be linked there), and the names
// the caller says are taken.
TEST(MakeOptimizedPath, SkipsEveryNameThatIsTaken)
{
    TempDir tmp;
    const std::string x = tmp.file("x.png");
    touch(tmp.file("x_optimized.jpg"));
    fs::create_directories(tmp.path() / "x_optimized1.jpg");
    // A check that follows links would call this name free, since the target does not exist. The
    // expected number 4 shows that the link itself counts.
    fs::create_symlink(tmp.path() / "nowhere", tmp.path() / "x_optimized2.jpg");
    fs::create_symlink(tmp.path() / "x_optimized3.jpg", tmp.path() / "x_optimized3.jpg");
    EXPECT_EQ(naming(x, 0, ""), tmp.file("x_optimized4.jpg"));

    touch(tmp.file("y.jpg"));
    fs::create_directories(tmp.path() / "out");
    touch(tmp.file("out/y.jpg"));
    // Without the suffix the number comes right after the base. Only the output folder matters:
    // out/y.jpg is what forces y1, not the source of the same name one level up.
    EXPECT_EQ(naming(tmp.file("y.jpg"), 1, tmp.file("out").c_str()), tmp.file("out/y1.jpg"));

    const std::string first = tmp.file("z_optimized.jpg");
    // Nothing named z is on disk, so the number comes from the callback alone. It is given the
    // full path of the candidate, not just the file name, as the comparison with first shows.
    EXPECT_EQ(optimizedPath(place(tmp.file("z.png"), ""), ".jpg",
                            [&](const std::string& name) { return name == first; }),
              tmp.file("z_optimized1.jpg"));
}

// Two writers into one folder, each taking the names the other is about to
// take: every JPEG is written, under a name of its own.
TEST(WriteOptimizedJpeg, WritersRacingForNamesEachGetOne)
{
    TempDir tmp;
    const Image image = testImage();
    constexpr int kEach = 30;
    // One list per writer, so the threads share no container and need no lock; the lists are read
    // together only after the join.
    std::vector<std::string> names[2];
    auto writeMany = [&](int writer) {
        for (int i = 0; i < kEach; ++i) {
            // Both writers pass the same source, so they compete for one series of numbered names.
            Written result(writeOptimizedJpeg(place(tmp.file("a.png"), ""), 75, image));
            names[writer].push_back(result.get());
        }
    };
    std::thread other(writeMany, 1);
    // The second writer runs on this thread while the other is already started; joining before
    // this call would remove the race being tested.
    writeMany(0);
    other.join();
    std::set<std::string> distinct;
    for (const auto& list : names) {
        for (const std::string& name : list) {
            // A failed write puts its message where the path would be, so the prefix tells the two
            // apart. Searching backwards from position 0 can match only at the start.
            EXPECT_NE(name.rfind("Error:", 0), 0u) << name;
            distinct.insert(name);
        }
    }
    EXPECT_EQ(distinct.size(), size_t(2 * kEach));
    // As many entries as names, 60 in all, also means that neither writer left a temporary file
    // behind.
    EXPECT_EQ(listFolder(tmp.path()).size(), size_t(2 * kEach));
}

TEST(WriteOptimizedJpeg, WritesProgressiveJpegAndReturnsItsPath)
{
    TempDir tmp;
    const Image image = testImage();
    Written result(writeOptimizedJpeg(place(tmp.file("shot.png"), ""), 75, image));
    ASSERT_EQ(std::string(result.get()), tmp.file("shot_optimized.jpg"));
    EXPECT_TRUE(isProgressiveJpeg(readFile(result.get())));
    const cv::Mat decoded = cv::imread(result.get());
    EXPECT_EQ((Size{decoded.cols, decoded.rows}), image.size());
    // No temporary file is left behind.
    EXPECT_EQ(listFolder(tmp.path()), std::vector<std::string>{"shot_optimized.jpg"});
    // The keyword struct is needed because stat is the name of a function too, and the function
    // would otherwise hide the type.
    struct stat st {
    };
    ASSERT_EQ(::stat(result.get(), &st), 0);
    EXPECT_NE(st.st_mode & S_IRUSR, 0u);
}

// The source itself is never created: the pixels are passed in, and its path serves only to form
// the output name. The content of the old file is compared as well, so that truncating it would be
// noticed.
TEST(WriteOptimizedJpeg, NeverReplacesAnExistingFile)
{
    TempDir tmp;
    touch(tmp.file("keep_optimized.jpg"), "precious");
    Written result(writeOptimizedJpeg(place(tmp.file("keep.jpg"), ""), 75, testImage()));
    EXPECT_EQ(std::string(result.get()), tmp.file("keep_optimized1.jpg"));
    EXPECT_EQ(readFile(tmp.file("keep_optimized.jpg")), "precious");
}

TEST(WriteOptimizedJpeg, ErrorMessages)
{
    TempDir tmp;
    touch(tmp.file("plainfile"));
    const Image image = testImage();
    const std::string missing = tmp.file("missing");
    const std::string file = tmp.file("plainfile");
    // The folder is a bare pointer so that null can be a case of its own. It points into the
    // strings missing and file, and image points to locals, so these must outlive the list.
    struct Case {
        const char* folder;
        std::string source;
        const Image* image;
        std::string expected;
        std::string diagnostic;
        std::string reason;
    };
    const Image empty;
    // A refused folder ends the write with neither a diagnostic nor a reason. An image without
    // pixels gets past the folder check and fails in encoding, which fills in both; only the
    // reason names the real cause, since the message is the general one for failed writes.
    const std::vector<Case> cases = {
        {nullptr, tmp.file("a.png"), &image, "Error: Bad Export Path!", "", ""},
        {missing.c_str(), tmp.file("a.png"), &image, "Error: Bad Export Path!", "", ""},
        {file.c_str(), tmp.file("a.png"), &image, "Error: Bad Export Path!", "", ""},
        {"", tmp.file("e.png"), &empty,
         "Error: failed to write (already exists?) " + tmp.file("e_optimized.jpg"),
         "failed to write " + tmp.file("e_optimized.jpg"), "the JPEG could not be encoded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The engine prints nothing: what it has to say goes to the sink given.
        std::string told;
        JpegFileOptions options;
        // Lines are appended, not replaced, so the comparison with the expected diagnostic also
        // fails if a line is reported twice or an extra one follows.
        options.diagnostics = [&told](std::string_view line) {
            told += line;
        };
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        Written result(writeOptimizedJpeg(place(c.source, c.folder), 75, *c.image, {}, options));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(told, c.diagnostic);
        EXPECT_EQ(result.text, c.expected);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.reason, c.reason);
    }
    // The listing shows that a missing export folder is not created on the way and that the failed
    // encoding left no partial file.
    EXPECT_EQ(listFolder(tmp.path()), (std::vector<std::string>{"plainfile"}));
}

TEST(WriteOptimizedJpeg, UnwritableFolderFailsWithoutLeftovers)
{
    // Permission bits do not stop root, so the write would succeed there and the test would fail
    // for no fault of the writer.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write into a read-only folder";
    }
    TempDir tmp;
    fs::create_directories(tmp.path() / "ro");
    // Read and execute without write: names in the folder can be looked up, so a free one is
    // found, but no entry can be created.
    fs::permissions(tmp.path() / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    testing::internal::CaptureStdout();
    Written result(writeOptimizedJpeg(place("a.png", tmp.file("ro").c_str()), 75, testImage()));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string(result.get()),
              "Error: failed to write (already exists?) " + tmp.file("ro") + "/a_optimized.jpg");
    // Removing a folder's entries needs write permission, so it is given back before the temporary
    // folder goes out of scope. The check above is an EXPECT, not an ASSERT, so that this line is
    // reached even when it fails.
    fs::permissions(tmp.path() / "ro", fs::perms::owner_all);
    EXPECT_TRUE(listFolder(tmp.path() / "ro").empty());
}

TEST(OptimizeImageFile, UndecodableSourceCreatesNothing)
{
    TempDir tmp;
    touch(tmp.file("notanimage.jpg"), "this is text, not a JPEG");
    touch(tmp.file("empty.png"), "");
    // Wrong content, no content and no file at all are reported alike; the listing after the loop
    // holds just the two sources made above.
    for (const char* name : {"notanimage.jpg", "empty.png", "does-not-exist.jpg"}) {
        Written result(optimizeImageFile(place(tmp.file(name), "")));
        EXPECT_STREQ(result.get(), "Error: Corrupt or unsupported Image format!") << name;
    }
    EXPECT_EQ(listFolder(tmp.path()), (std::vector<std::string>{"empty.png", "notanimage.jpg"}));
    // Both the source and the folder are bad here, the folder being a regular file. The answer
    // names the folder, so that error takes precedence over an unreadable image.
    Written bad(
        optimizeImageFile(place(tmp.file("notanimage.jpg"), tmp.file("empty.png").c_str())));
    EXPECT_STREQ(bad.get(), "Error: Bad Export Path!");
}

TEST(OptimizeImageFile, RealPhotosEndToEnd)
{
    KALVIO_REQUIRE_PHOTOS();
    TempDir out;
    struct Case {
        const char* name;
        cv::Size upright;
        // False makes no claim: the size is then simply not compared, and the output may be larger
        // or smaller.
        bool smaller; // the optimized file is smaller than the source
    };
    const std::vector<Case> cases = {
        {"canon_eos_5d_mark_iii_22mp.jpg", {5760, 3840}, true},
        {"nikon_d750_small.jpg", {800, 534}, true},
        {"orientation_6.jpg", {231, 308}, false}, // the reader turns it upright
        {"png_rgba_cutout_car.png", {480, 360}, true},
        {"cmyk_canon_300d.jpg", {500, 333}, false},
    };
    for (const Case& c : cases) {
        Written result(
            optimizeImageFile(place(kalvio::test::photo(c.name), out.str().c_str()), 75));
        ASSERT_TRUE(result.ok) << c.name << ": " << result.get();
        const std::string bytes = readFile(result.get());
        EXPECT_TRUE(isProgressiveJpeg(bytes)) << c.name;
        // Unchanged reading keeps the stored channel count and ignores any orientation tag. The
        // default mode would turn every file into three channels and could rotate it, and the
        // checks below would then prove nothing about the stored pixels.
        const cv::Mat decoded = cv::imread(result.get(), cv::IMREAD_UNCHANGED);
        EXPECT_EQ(decoded.size(), c.upright) << c.name;
        EXPECT_EQ(decoded.channels(), 3) << c.name;
        if (c.smaller) {
            EXPECT_LT(bytes.size(), fs::file_size(kalvio::test::photo(c.name))) << c.name;
        }
    }
}

namespace
{

// Neighbouring bytes differ by 31 modulo 256, so all byte values occur, zero and 0xFF included,
// and the pattern repeats only after 256 bytes. A lost or shifted byte therefore shows in a
// comparison. For seed 1, index 8 gives 249 and index 9 wraps from 280 to 24.
std::vector<uint8_t> patterned(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 31 + seed);
    }
    return bytes;
}

std::string asText(const std::vector<uint8_t>& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// The lengths are spelled out because a string built from the literal alone would end at its first
// zero byte, leaving "Exif" with 4 bytes instead of 6.
const std::string kExifHeader("Exif\0\0", 6);
const std::string kIccHeader("ICC_PROFILE\0", 12);

// The EXIF block and the profile put together again from the chunks, each
// checked for its header, its number and the count.
void readBack(const std::vector<JpegSegment>& segments, std::string& exif, std::string& icc,
              int& iccChunks)
{
    // The outputs are reset first, so a caller may reuse its variables and chunks are counted from
    // nothing each time.
    exif.clear();
    icc.clear();
    iccChunks = 0;
    for (const JpegSegment& s : segments) {
        if (s.marker == 0xE1 && s.payload.compare(0, 6, kExifHeader) == 0) {
            EXPECT_TRUE(exif.empty()) << "one EXIF segment";
            exif = s.payload.substr(6);
        } else if (s.marker == 0xE2 && s.payload.compare(0, 12, kIccHeader) == 0) {
            ++iccChunks;
            // After the 12-byte header, byte 12 is the chunk's number and byte 13 the count, so
            // the profile's own data starts at byte 14.
            EXPECT_EQ(uint8_t(s.payload[12]), iccChunks) << "chunks numbered from 1, in order";
            icc += s.payload.substr(14);
        }
    }
    // The count can be checked only in a second pass, as the number of chunks is not known until
    // the first has seen them all.
    for (const JpegSegment& s : segments) {
        if (s.marker == 0xE2) {
            EXPECT_EQ(uint8_t(s.payload[13]), iccChunks) << "every chunk knows the count";
        }
    }
}

} // namespace

TEST(JpegMetadataSegments, FitTheSegmentLimitOrAreLeftOut)
{
    // The profile bytes that one segment can carry: 12 bytes of header, one for the number and one
    // for the count come off the payload.
    constexpr size_t chunk = kMaxJpegSegmentPayload - 14;
    struct Case {
        size_t exifSize;
        size_t iccSize;
        bool exifKept;
        int iccChunks;
    };
    // Sizes sit on both sides of each limit. An EXIF block one byte too long is dropped whole,
    // since it is never split, while a profile one byte over goes on in a second chunk. The two
    // are decided separately: the last case keeps the EXIF though the profile is dropped, and the
    // fourth and fifth do the reverse.
    const std::vector<Case> cases = {
        {0, 0, false, 0},
        {120, 588, true, 1},
        {kMaxJpegExifBlock, chunk, true, 1},
        {kMaxJpegExifBlock + 1, chunk + 1, false, 2},
        {70000, 3 * chunk - 5, false, 3},
        {10, 255 * chunk, true, 255},
        {10, 255 * chunk + 1, true, 0}, // a profile of 256 chunks cannot be numbered
    };
    for (const Case& c : cases) {
        const JpegMetadata metadata{patterned(c.exifSize, 1), patterned(c.iccSize, 2)};
        // The segments alone are no JPEG, so a start-of-image marker is put in front for the
        // parser to begin from.
        std::string jpeg = "\xFF\xD8";
        jpeg += asText(jpegMetadataSegments(metadata));
        const std::vector<JpegSegment> segments = appSegments(jpeg);
        std::string exif;
        std::string icc;
        int chunks = 0;
        readBack(segments, exif, icc, chunks);
        const std::string what = std::to_string(c.exifSize) + "/" + std::to_string(c.iccSize);
        EXPECT_EQ(exif, c.exifKept ? asText(metadata.exif) : std::string()) << what;
        EXPECT_EQ(chunks, c.iccChunks) << what;
        EXPECT_EQ(icc, c.iccChunks > 0 ? asText(metadata.iccProfile) : std::string()) << what;
        // readBack passes over segments it does not recognise, so the total is compared too, to
        // catch one that should not be there.
        EXPECT_EQ(segments.size(), size_t(c.exifKept ? 1 : 0) + size_t(c.iccChunks)) << what;
    }
}

TEST(InsertJpegSegments, GoAfterTheJfifHeaderOrRefuseWhatIsNoJpeg)
{
    // A segment's length counts its own two bytes but not the marker, so 4 stands for the length
    // field and the two letters.
    const std::vector<uint8_t> segments = {0xFF, 0xE1, 0x00, 0x04, 'a', 'b'};
    const std::vector<uint8_t> app0 = {0xFF, 0xE0, 0x00, 0x04, 'J', 'F'};
    const std::vector<uint8_t> rest = {0xFF, 0xDB, 0x00, 0x02, 0xFF, 0xD9};
    std::vector<uint8_t> withJfif = {0xFF, 0xD8};
    withJfif.insert(withJfif.end(), app0.begin(), app0.end());
    withJfif.insert(withJfif.end(), rest.begin(), rest.end());
    ASSERT_TRUE(insertJpegSegments(withJfif, segments));
    std::vector<uint8_t> expected = {0xFF, 0xD8};
    for (const auto* part : {&app0, &segments, &rest}) {
        expected.insert(expected.end(), part->begin(), part->end());
    }
    EXPECT_EQ(withJfif, expected);

    std::vector<uint8_t> bare = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x02};
    ASSERT_TRUE(insertJpegSegments(bare, segments));
    // With no JFIF header to step over, the six new bytes go directly behind the two of the start
    // marker, at offsets 2 to 7.
    EXPECT_EQ(std::vector<uint8_t>(bare.begin() + 2, bare.begin() + 8), segments);

    // An empty file, another format's start, and a header segment that claims 0x4000 bytes though
    // only one follows its length. The refusal must also leave the vector as it was, hence the
    // copy taken first.
    for (std::vector<uint8_t> bad :
         {std::vector<uint8_t>{}, std::vector<uint8_t>{0x89, 'P', 'N', 'G'},
          std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 0x40, 0x00, 'J'}}) {
        const std::vector<uint8_t> before = bad;
        EXPECT_FALSE(insertJpegSegments(bad, segments)) << bad.size();
        EXPECT_EQ(bad, before);
    }
}

TEST(WriteOptimizedJpeg, MetadataJoinsTheFileWithoutTouchingThePixels)
{
    TempDir tmp;
    const Image image = testImage();
    // The order of the three writes fixes their names: the same source gives a_optimized, then 1,
    // then 2, which the check on the third relies on.
    Written plain(writeOptimizedJpeg(place(tmp.file("a.png"), ""), 75, image));
    Written empty(writeOptimizedJpeg(place(tmp.file("a.png"), ""), 75, image, JpegMetadata{}));
    // 70000 bytes are more than a 16-bit segment length can express, so this profile has to be
    // split.
    const JpegMetadata metadata{patterned(300, 3), patterned(70000, 4)};
    Written carrying(writeOptimizedJpeg(place(tmp.file("a.png"), ""), 75, image, metadata));
    ASSERT_TRUE(carrying.ok) << carrying.get();
    EXPECT_EQ(std::string(carrying.get()), tmp.file("a_optimized2.jpg"));

    const std::string plainBytes = readFile(plain.get());
    EXPECT_EQ(readFile(empty.get()), plainBytes) << "no metadata, the same file as before";
    const std::string bytes = readFile(carrying.get());
    const std::vector<JpegSegment> segments = appSegments(bytes);
    ASSERT_EQ(segments.size(), 4u); // JFIF, EXIF, two profile chunks
    EXPECT_EQ(segments[0].marker, 0xE0);
    EXPECT_EQ(segments[0].payload.compare(0, 5, std::string("JFIF\0", 5)), 0);
    std::string exif;
    std::string icc;
    int chunks = 0;
    readBack(segments, exif, icc, chunks);
    EXPECT_EQ(exif, asText(metadata.exif));
    EXPECT_EQ(icc, asText(metadata.iccProfile));
    // Everything else is the plain file, byte for byte.
    const std::string inserted = asText(jpegMetadataSegments(metadata));
    // Two bytes of start marker, then the JFIF segment's marker and length at two bytes each, then
    // its payload: with a payload of 14 bytes the metadata begins at offset 20.
    const size_t afterJfif = 2 + 4 + segments[0].payload.size();
    EXPECT_EQ(bytes, plainBytes.substr(0, afterJfif) + inserted + plainBytes.substr(afterJfif));
    EXPECT_TRUE(isProgressiveJpeg(bytes));
    const cv::Mat a = cv::imread(plain.get());
    const cv::Mat b = cv::imread(carrying.get());
    ASSERT_EQ(a.size(), b.size());
    // The infinity norm is the largest difference of any channel value, so 0 means identical
    // pixels. It needs equal sizes, which is why those are asserted first.
    EXPECT_EQ(cv::norm(a, b, cv::NORM_INF), 0.0);
}

// A profile says what the file's channels are: an RGB profile on a file of one
// channel (a grey photo written as luma alone) is left out, the EXIF kept; a
// grey profile stays, and so does the RGB one on a colour file.
TEST(WriteOptimizedJpeg, AnRgbProfileIsLeftOutOfAOneChannelFile)
{
    TempDir tmp;
    // Bytes 16 to 19 of an ICC header hold the colour space as four characters, padded with a
    // space as in "RGB ". The rest is mere pattern, so these profiles are told apart by that field
    // alone.
    const auto profileOf = [](const char* space) {
        std::vector<uint8_t> profile = patterned(600, 5);
        std::copy(space, space + 4, profile.begin() + 16);
        return profile;
    };
    cv::Mat grey;
    cv::cvtColor(kalvio::test::matOf(testImage()), grey, cv::COLOR_BGR2GRAY);
    struct Case {
        const char* what;
        Image image;
        const char* space;
        bool profileKept;
    };
    const Case cases[] = {{"RGB profile, grey file", kalvio::test::imageOf(grey), "RGB ", false},
                          {"grey profile, grey file", kalvio::test::imageOf(grey), "GRAY", true},
                          {"RGB profile, colour file", testImage(), "RGB ", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const JpegMetadata metadata{patterned(200, 6), profileOf(c.space)};
        // Each round writes under the next free name, so the file read back is found through the
        // returned path and not through a fixed one.
        Written written(writeOptimizedJpeg(place(tmp.file("a.png"), ""), 75, c.image, metadata));
        ASSERT_TRUE(written.ok) << written.get();
        std::string exif;
        std::string icc;
        int chunks = 0;
        readBack(appSegments(readFile(written.get())), exif, icc, chunks);
        EXPECT_EQ(exif, asText(metadata.exif));
        EXPECT_EQ(icc, c.profileKept ? asText(metadata.iccProfile) : std::string());
    }
}
