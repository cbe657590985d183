// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/LosslessJpeg.h"

#include "engine/LibjpegGlue.h"
#include "support/PhotoLike.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kalvio::engine
{
namespace
{

using test::photoLike;

using Bytes = std::vector<uint8_t>;

enum class Colours { YCbCr, Grey, Rgb, Cmyk, Ycck };

struct Marker {
    int code = 0;
    Bytes data;
};

struct Recipe {
    Colours colours = Colours::YCbCr;
    int lumaH = 2; // sampling of the first component; the others are 1x1
    int lumaV = 2;
    int restartInterval = 0; // in MCUs
    bool adobe = true;       // whether four components carry an Adobe marker
    Bytes icc;
    std::vector<Marker> markers;       // written after the ICC profile
    std::vector<jpeg_scan_info> scans; // a progressive script of its own
};

// A plain libjpeg encoding of `picture` at quality 90: baseline, standard
// Huffman tables, unless `recipe` says otherwise.
Bytes encodeSource(const cv::Mat& picture, const Recipe& recipe)
{
    cv::Mat samples;
    int channels = 3;
    J_COLOR_SPACE input = JCS_EXT_BGR;
    if (recipe.colours == Colours::Grey) {
        cv::cvtColor(picture, samples, cv::COLOR_BGR2GRAY);
        channels = 1;
        input = JCS_GRAYSCALE;
    } else if (recipe.colours == Colours::Cmyk || recipe.colours == Colours::Ycck) {
        // Ink: the complements, with a black channel of its own.
        cv::Mat grey;
        cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
        std::vector<cv::Mat> bgr;
        cv::split(picture, bgr);
        const std::vector<cv::Mat> inks = {255 - bgr[2], 255 - bgr[1], 255 - bgr[0], grey / 2};
        cv::merge(inks, samples);
        channels = 4;
        input = JCS_CMYK;
    } else {
        samples = picture;
    }
    Bytes bytes;
    libjpeg::MemorySink sink = libjpeg::emptySink();
    jpeg_compress_struct info;
    libjpeg::Errors errors;
    info.err = libjpeg::install(errors);
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_compress(&info);
        libjpeg::takeSink(false, sink, bytes);
        ADD_FAILURE() << "libjpeg could not encode the source";
        return {};
    }
    jpeg_create_compress(&info);
    info.dest = &sink.base;
    info.image_width = JDIMENSION(samples.cols);
    info.image_height = JDIMENSION(samples.rows);
    info.input_components = channels;
    info.in_color_space = input;
    jpeg_set_defaults(&info);
    if (recipe.colours == Colours::Rgb) {
        jpeg_set_colorspace(&info, JCS_RGB);
    } else if (recipe.colours == Colours::Ycck) {
        jpeg_set_colorspace(&info, JCS_YCCK);
    }
    if (channels == 4 && !recipe.adobe) {
        info.write_Adobe_marker = FALSE;
    }
    jpeg_set_quality(&info, 90, TRUE);
    info.comp_info[0].h_samp_factor = recipe.lumaH;
    info.comp_info[0].v_samp_factor = recipe.lumaV;
    for (int c = 1; c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    info.restart_interval = unsigned(recipe.restartInterval);
    if (!recipe.scans.empty()) {
        info.scan_info = recipe.scans.data();
        info.num_scans = int(recipe.scans.size());
    }
    jpeg_start_compress(&info, TRUE);
    if (!recipe.icc.empty()) {
        jpeg_write_icc_profile(&info, recipe.icc.data(), unsigned(recipe.icc.size()));
    }
    for (const Marker& marker : recipe.markers) {
        jpeg_write_marker(&info, marker.code, marker.data.data(), unsigned(marker.data.size()));
    }
    for (int y = 0; y < samples.rows; ++y) {
        JSAMPROW row = samples.ptr<uint8_t>(y);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    libjpeg::takeSink(true, sink, bytes);
    return bytes;
}

using Block = std::array<JCOEF, DCTSIZE2>;

// One component's quantized coefficients: the blocks that cover the picture
// (not the padding of the last MCUs), row by row.
struct Plane {
    int h = 0;
    int v = 0;
    int wide = 0;
    int high = 0;
    std::array<int, DCTSIZE2> steps{};
    std::vector<Block> blocks;

    Block& at(int x, int y) { return blocks[size_t(y) * size_t(wide) + size_t(x)]; }
    const Block& at(int x, int y) const { return blocks[size_t(y) * size_t(wide) + size_t(x)]; }
};

struct Coefficients {
    int width = 0;
    int height = 0;
    std::vector<Plane> planes;
};

// What libjpeg makes of a file besides its coefficients.
struct Header {
    bool progressive = false;
    J_COLOR_SPACE colours = JCS_UNKNOWN;
    bool jfif = false;
    bool adobe = false;
    int adobeTransform = -1;
    Bytes icc;
};

std::optional<Coefficients> readCoefficients(const Bytes& jpeg, Header* header = nullptr)
{
    Coefficients out;
    JOCTET* icc = nullptr;
    unsigned iccSize = 0;
    jpeg_decompress_struct info;
    libjpeg::Errors errors;
    info.err = libjpeg::install(errors);
    errors.base.emit_message = libjpeg::countWarnings;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&info);
    out.width = int(info.image_width);
    out.height = int(info.image_height);
    out.planes.resize(size_t(info.num_components));
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        Plane& plane = out.planes[size_t(c)];
        plane.h = component.h_samp_factor;
        plane.v = component.v_samp_factor;
        plane.wide = int(component.width_in_blocks);
        plane.high = int(component.height_in_blocks);
        for (int k = 0; k < DCTSIZE2; ++k) {
            plane.steps[size_t(k)] = component.quant_table->quantval[k];
        }
        for (int y = 0; y < plane.high; ++y) {
            JBLOCKROW row = (*info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&info),
                                                            arrays[c], JDIMENSION(y), 1, FALSE)[0];
            for (int x = 0; x < plane.wide; ++x) {
                Block block;
                std::copy(row[x], row[x] + DCTSIZE2, block.begin());
                plane.blocks.push_back(block);
            }
        }
    }
    if (header != nullptr) {
        header->progressive = info.progressive_mode != 0;
        header->colours = info.jpeg_color_space;
        header->jfif = info.saw_JFIF_marker != 0;
        header->adobe = info.saw_Adobe_marker != 0;
        header->adobeTransform = header->adobe ? info.Adobe_transform : -1;
        if (jpeg_read_icc_profile(&info, &icc, &iccSize)) {
            header->icc.assign(icc, icc + iccSize);
            std::free(icc);
        }
    }
    const bool clean = errors.base.num_warnings == 0;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (!clean) {
        return std::nullopt;
    }
    return out;
}

// The pixels as libjpeg decodes them by default, in the file's own colour
// model (grey, RGB or CMYK), or with `asStored` in its components as stored
// (YCbCr, say), before any colour conversion.
cv::Mat decodePixels(const Bytes& jpeg, bool asStored = false)
{
    cv::Mat image;
    jpeg_decompress_struct info;
    libjpeg::Errors errors;
    info.err = libjpeg::install(errors);
    errors.base.emit_message = libjpeg::countWarnings;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    if (asStored) {
        info.out_color_space = info.jpeg_color_space;
    }
    jpeg_start_decompress(&info);
    image.create(int(info.output_height), int(info.output_width), CV_8UC(info.output_components));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.ptr<uint8_t>(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    const bool clean = errors.base.num_warnings == 0;
    jpeg_destroy_decompress(&info);
    if (!clean) {
        return {};
    }
    return image;
}

// The length of the plain lossless copy, with libjpeg's standard
// progressive script and Huffman tables made for the picture, and no marker
// of the source's: what the size of a copy is measured against.
size_t standardCopySize(const Bytes& jpeg)
{
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_decompress_struct source;
    jpeg_compress_struct target;
    libjpeg::Errors errors;
    source.err = libjpeg::install(errors);
    target.err = source.err;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_compress(&target);
        jpeg_destroy_decompress(&source);
        ADD_FAILURE() << "libjpeg could not copy the source";
        return 0;
    }
    jpeg_create_decompress(&source);
    jpeg_create_compress(&target);
    jpeg_mem_src(&source, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&source, TRUE);
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&source);
    jpeg_copy_critical_parameters(&source, &target);
    jpeg_simple_progression(&target);
    target.optimize_coding = TRUE;
    jpeg_mem_dest(&target, &out, &size);
    jpeg_write_coefficients(&target, arrays);
    jpeg_finish_compress(&target);
    jpeg_destroy_compress(&target);
    jpeg_destroy_decompress(&source);
    std::free(out);
    return size;
}

// The APPn and COM markers before the first scan, read straight from the
// bytes; the frame's marker (SOF0, SOF2...) goes in too.
std::vector<Marker> markersOf(const Bytes& jpeg)
{
    std::vector<Marker> markers;
    size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
        const int code = jpeg[at + 1];
        const size_t length = size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        if (length < 2 || at + 2 + length > jpeg.size()) {
            break;
        }
        const bool frame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xCC;
        if ((code >= 0xE0 && code <= 0xEF) || code == 0xFE || frame) {
            markers.push_back(
                {code, Bytes(jpeg.begin() + long(at + 4), jpeg.begin() + long(at + 2 + length))});
        }
        at += 2 + length;
    }
    return markers;
}

// The source's ICC profile chunks, each marker's data whole, in file order.
std::vector<Bytes> profileChunksOf(const Bytes& jpeg)
{
    std::vector<Bytes> chunks;
    for (const Marker& marker : markersOf(jpeg)) {
        if (marker.code == JPEG_APP0 + 2 && marker.data.size() > 12 &&
            std::memcmp(marker.data.data(), "ICC_PROFILE", 12) == 0) {
            chunks.push_back(marker.data);
        }
    }
    return chunks;
}

// The moves that turn each orientation upright, said independently of the
// code under test: OpenCV's own flips and turns on pixels, and on blocks the
// same composed the other way round (transposed first, then mirrored).
cv::Mat uprightPixels(const cv::Mat& stored, int orientation)
{
    cv::Mat out;
    switch (orientation) {
    case 2:
        cv::flip(stored, out, 1);
        return out;
    case 3:
        cv::flip(stored, out, -1);
        return out;
    case 4:
        cv::flip(stored, out, 0);
        return out;
    case 5:
        cv::transpose(stored, out);
        return out;
    case 6:
        cv::rotate(stored, out, cv::ROTATE_90_CLOCKWISE);
        return out;
    case 7:
        cv::transpose(stored, out);
        cv::flip(out, out, -1);
        return out;
    case 8:
        cv::rotate(stored, out, cv::ROTATE_90_COUNTERCLOCKWISE);
        return out;
    default:
        return stored.clone();
    }
}

// A block seen in a mirror: its columns in reverse order, which flips the sign
// of every odd horizontal frequency (u across).
Coefficients mirroredLeftToRight(Coefficients in)
{
    for (Plane& plane : in.planes) {
        for (int y = 0; y < plane.high; ++y) {
            std::reverse(plane.blocks.begin() + long(y) * plane.wide,
                         plane.blocks.begin() + long(y + 1) * plane.wide);
        }
        for (Block& block : plane.blocks) {
            for (int k = 0; k < DCTSIZE2; ++k) {
                if (k % DCTSIZE % 2 == 1) {
                    block[size_t(k)] = JCOEF(-block[size_t(k)]);
                }
            }
        }
    }
    return in;
}

Coefficients mirroredTopToBottom(Coefficients in)
{
    for (Plane& plane : in.planes) {
        std::vector<Block> blocks;
        for (int y = plane.high - 1; y >= 0; --y) {
            for (int x = 0; x < plane.wide; ++x) {
                blocks.push_back(plane.at(x, y));
            }
        }
        plane.blocks = std::move(blocks);
        for (Block& block : plane.blocks) {
            for (int k = 0; k < DCTSIZE2; ++k) {
                if (k / DCTSIZE % 2 == 1) {
                    block[size_t(k)] = JCOEF(-block[size_t(k)]);
                }
            }
        }
    }
    return in;
}

Block transposedBlock(const Block& in)
{
    Block out{};
    for (int v = 0; v < DCTSIZE; ++v) {
        for (int u = 0; u < DCTSIZE; ++u) {
            out[size_t(v * DCTSIZE + u)] = in[size_t(u * DCTSIZE + v)];
        }
    }
    return out;
}

Coefficients transposed(const Coefficients& in)
{
    Coefficients out;
    out.width = in.height;
    out.height = in.width;
    for (const Plane& plane : in.planes) {
        Plane turned;
        turned.h = plane.v;
        turned.v = plane.h;
        turned.wide = plane.high;
        turned.high = plane.wide;
        for (int v = 0; v < DCTSIZE; ++v) {
            for (int u = 0; u < DCTSIZE; ++u) {
                turned.steps[size_t(v * DCTSIZE + u)] = plane.steps[size_t(u * DCTSIZE + v)];
            }
        }
        for (int y = 0; y < turned.high; ++y) {
            for (int x = 0; x < turned.wide; ++x) {
                turned.blocks.push_back(transposedBlock(plane.at(y, x)));
            }
        }
        out.planes.push_back(std::move(turned));
    }
    return out;
}

Coefficients uprightCoefficients(const Coefficients& stored, int orientation)
{
    switch (orientation) {
    case 2:
        return mirroredLeftToRight(stored);
    case 3:
        return mirroredTopToBottom(mirroredLeftToRight(stored));
    case 4:
        return mirroredTopToBottom(stored);
    case 5:
        return transposed(stored);
    case 6:
        return mirroredLeftToRight(transposed(stored));
    case 7:
        return mirroredTopToBottom(mirroredLeftToRight(transposed(stored)));
    case 8:
        return mirroredTopToBottom(transposed(stored));
    default:
        return stored;
    }
}

// Empty when equal, else the first difference.
std::string differenceBetween(const Coefficients& expected, const Coefficients& actual)
{
    std::ostringstream out;
    if (expected.width != actual.width || expected.height != actual.height) {
        out << "size " << actual.width << "x" << actual.height << ", expected " << expected.width
            << "x" << expected.height;
        return out.str();
    }
    if (expected.planes.size() != actual.planes.size()) {
        return "number of components";
    }
    for (size_t c = 0; c < expected.planes.size(); ++c) {
        const Plane& e = expected.planes[c];
        const Plane& a = actual.planes[c];
        if (e.h != a.h || e.v != a.v || e.wide != a.wide || e.high != a.high) {
            out << "component " << c << " is " << a.h << "x" << a.v << " sampled, " << a.wide << "x"
                << a.high << " blocks; expected " << e.h << "x" << e.v << ", " << e.wide << "x"
                << e.high;
            return out.str();
        }
        if (e.steps != a.steps) {
            out << "component " << c << ": quantization table";
            return out.str();
        }
        for (int y = 0; y < e.high; ++y) {
            for (int x = 0; x < e.wide; ++x) {
                if (e.at(x, y) != a.at(x, y)) {
                    out << "component " << c << ": block " << x << "," << y;
                    return out.str();
                }
            }
        }
    }
    return {};
}

int largestDifference(const cv::Mat& a, const cv::Mat& b)
{
    if (a.size() != b.size() || a.type() != b.type()) {
        return 1000;
    }
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    double largest = 0;
    cv::minMaxLoc(difference.reshape(1), nullptr, &largest);
    return int(largest);
}

Result<LosslessJpeg> transcode(const Bytes& jpeg, int orientation)
{
    return transcodeLossless(jpeg.data(), jpeg.size(), orientation);
}

// Every orientation on pictures whose edges are, or are not, whole MCUs. A
// turn that can be done is done exactly; one that cannot leaves the picture
// as it is stored. (An edge that moves needs whole MCUs: 16 pixels for
// subsampled colour, 8 otherwise.)
TEST(LosslessJpeg, TurnsUprightByMovingBlocksWhereTheEdgesAllowIt)
{
    const std::set<int> all = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        const char* name;
        Colours colours;
        int lumaH, lumaV;
        int width, height;
        std::set<int> turned; // the orientations done
    };
    const Case cases[] = {
        {"4:2:0 whole MCUs", Colours::YCbCr, 2, 2, 64, 48, all},
        {"4:2:0 whole MCUs across", Colours::YCbCr, 2, 2, 64, 40, {1, 2, 5, 8}},
        {"4:2:0 whole MCUs down", Colours::YCbCr, 2, 2, 72, 48, {1, 4, 5, 6}},
        {"4:2:0 neither", Colours::YCbCr, 2, 2, 70, 45, {1, 5}},
        {"4:2:2 whole MCUs", Colours::YCbCr, 2, 1, 64, 40, all},
        {"4:2:2 whole MCUs down", Colours::YCbCr, 2, 1, 72, 40, {1, 4, 5, 6}},
        {"4:4:0 whole MCUs across", Colours::YCbCr, 1, 2, 40, 56, {1, 2, 5, 8}},
        {"4:4:4 whole MCUs", Colours::YCbCr, 1, 1, 56, 40, all},
        {"4:4:4 neither", Colours::YCbCr, 1, 1, 61, 43, {1, 5}},
        {"grey whole MCUs", Colours::Grey, 1, 1, 48, 40, all},
        {"grey neither", Colours::Grey, 1, 1, 45, 37, {1, 5}},
    };
    for (const Case& c : cases) {
        Recipe recipe;
        recipe.colours = c.colours;
        recipe.lumaH = c.lumaH;
        recipe.lumaV = c.lumaV;
        const Bytes source = encodeSource(photoLike(c.width, c.height), recipe);
        const std::optional<Coefficients> stored = readCoefficients(source);
        ASSERT_TRUE(stored.has_value()) << c.name;
        const cv::Mat storedPixels = decodePixels(source, true);
        // Colour upsampling is not the same both ways round, so turned
        // subsampled pictures are compared by their coefficients alone.
        const bool fullResolution = c.lumaH == 1 && c.lumaV == 1;
        for (int orientation = 0; orientation <= 9; ++orientation) {
            SCOPED_TRACE(testing::Message() << c.name << ", orientation " << orientation);
            const Result<LosslessJpeg> result = transcode(source, orientation);
            ASSERT_TRUE(result.ok()) << result.error().reason;
            const bool turned = c.turned.count(orientation) > 0;
            const int shownAs = turned ? orientation : 1;
            EXPECT_EQ(result->upright, turned);
            Header header;
            const std::optional<Coefficients> written = readCoefficients(result->bytes, &header);
            ASSERT_TRUE(written.has_value());
            EXPECT_TRUE(header.progressive);
            const Coefficients expected = uprightCoefficients(*stored, shownAs);
            EXPECT_EQ(differenceBetween(expected, *written), "");
            EXPECT_EQ(result->width, expected.width);
            EXPECT_EQ(result->height, expected.height);
            // The decoder's inverse transform rounds between its pass down
            // the columns and its pass along the rows, so a transposed block
            // can decode a level apart from the block turned after decoding;
            // a mirrored one decodes exactly.
            const int allowed = shownAs >= 5 ? 1 : 0;
            if (fullResolution || shownAs == 1) {
                EXPECT_LE(largestDifference(decodePixels(result->bytes, true),
                                            uprightPixels(storedPixels, shownAs)),
                          allowed);
            }
        }
    }
}

// Restart markers, progressive sources and sizes that end mid-block change
// how the coefficients are stored, never what they are: the copy decodes to
// the same pixels, and costs fewer bytes than a plain encoding.
TEST(LosslessJpeg, CopiesDecodeToTheSamePixels)
{
    // Each component's first bands, then the rest: a script libjpeg does
    // not write itself.
    const std::vector<jpeg_scan_info> ownScript = {
        {3, {0, 1, 2, 0}, 0, 0, 0, 0},   {1, {0, 0, 0, 0}, 1, 9, 0, 0},
        {1, {1, 0, 0, 0}, 1, 63, 0, 0},  {1, {2, 0, 0, 0}, 1, 63, 0, 0},
        {1, {0, 0, 0, 0}, 10, 63, 0, 0},
    };
    struct Case {
        const char* name;
        int width, height;
        int restartInterval;
        bool progressive;
    };
    const Case cases[] = {
        {"whole MCUs", 160, 96, 0, false},
        {"MCUs cut at the edges", 157, 99, 0, false},
        {"restarts every MCU", 157, 99, 1, false},
        {"restarts every 7 MCUs", 160, 96, 7, false},
        {"progressive with restarts", 157, 99, 3, true},
    };
    for (const Case& c : cases) {
        for (const int luma : {1, 2}) {
            SCOPED_TRACE(testing::Message() << c.name << (luma == 2 ? " 4:2:0" : " 4:4:4"));
            Recipe recipe;
            recipe.lumaH = luma;
            recipe.lumaV = luma;
            recipe.restartInterval = c.restartInterval;
            if (c.progressive) {
                recipe.scans = ownScript;
            }
            const Bytes source = encodeSource(photoLike(c.width, c.height), recipe);
            const Result<LosslessJpeg> result = transcode(source, 1);
            ASSERT_TRUE(result.ok()) << result.error().reason;
            EXPECT_TRUE(result->upright);
            EXPECT_EQ(result->width, c.width);
            EXPECT_EQ(result->height, c.height);
            Header header;
            ASSERT_TRUE(readCoefficients(result->bytes, &header).has_value());
            EXPECT_TRUE(header.progressive);
            const cv::Mat pixels = decodePixels(source);
            ASSERT_FALSE(pixels.empty());
            EXPECT_EQ(largestDifference(decodePixels(result->bytes), pixels), 0);
            EXPECT_LE(result->bytes.size(), standardCopySize(source));
            if (!c.progressive) {
                EXPECT_LT(result->bytes.size(), source.size());
            }
        }
    }
}

// The colour profile gives the coefficients their meaning and goes along
// byte for byte, in its chunks' order; everything else the source says about
// itself (EXIF, XMP, a multi-picture index, comments) stays behind.
TEST(LosslessJpeg, KeepsTheColourProfileAndNoOtherMarker)
{
    Bytes icc(70'000); // two chunks
    for (size_t i = 0; i < icc.size(); ++i) {
        icc[i] = uint8_t((i * 2654435761u) >> 13);
    }
    const auto text = [](const char* s, size_t extra) {
        Bytes bytes(s, s + std::strlen(s) + 1);
        bytes.resize(bytes.size() + extra, 0x5A);
        return bytes;
    };
    Recipe recipe;
    recipe.icc = icc;
    recipe.markers = {
        {JPEG_APP0 + 1, text("Exif", 200)},
        {JPEG_APP0 + 2, text("MPF", 40)},
        {JPEG_APP0 + 1, text("http://ns.adobe.com/xap/1.0/", 300)},
        {JPEG_APP0 + 13, text("Photoshop 3.0", 50)},
        {JPEG_COM, text("a comment", 0)},
    };
    const Bytes source = encodeSource(photoLike(96, 64), recipe);
    const std::vector<Bytes> sourceChunks = profileChunksOf(source);
    ASSERT_EQ(sourceChunks.size(), 2u);
    for (const int orientation : {1, 6}) {
        SCOPED_TRACE(orientation);
        const Result<LosslessJpeg> result = transcode(source, orientation);
        ASSERT_TRUE(result.ok()) << result.error().reason;
        std::vector<int> codes;
        std::vector<Bytes> chunks;
        for (const Marker& marker : markersOf(result->bytes)) {
            codes.push_back(marker.code);
            if (marker.code == JPEG_APP0 + 2) {
                chunks.push_back(marker.data);
            }
        }
        // JFIF, the profile, the progressive frame.
        EXPECT_EQ(codes, (std::vector<int>{JPEG_APP0, JPEG_APP0 + 2, JPEG_APP0 + 2, 0xC2}));
        EXPECT_EQ(chunks, sourceChunks);
        Header header;
        ASSERT_TRUE(readCoefficients(result->bytes, &header).has_value());
        EXPECT_EQ(header.icc, icc);
    }
}

// libjpeg writes the JFIF or Adobe marker each colour space needs; four
// components are read as CMYK whether the Adobe marker is there or not, and
// are taken as inverted by some readers when it is, so its presence is kept.
TEST(LosslessJpeg, KeepsTheColourSpaceAndItsMarker)
{
    struct Case {
        const char* name;
        Colours colours;
        bool adobe;
        J_COLOR_SPACE space;
        bool jfif;
        int adobeTransform; // -1: no Adobe marker
    };
    const Case cases[] = {
        {"YCbCr", Colours::YCbCr, true, JCS_YCbCr, true, -1},
        {"grey", Colours::Grey, true, JCS_GRAYSCALE, true, -1},
        {"RGB", Colours::Rgb, true, JCS_RGB, false, 0},
        {"CMYK", Colours::Cmyk, true, JCS_CMYK, false, 0},
        {"CMYK without Adobe marker", Colours::Cmyk, false, JCS_CMYK, false, -1},
        {"YCCK", Colours::Ycck, true, JCS_YCCK, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recipe recipe;
        recipe.colours = c.colours;
        recipe.adobe = c.adobe;
        const Bytes source = encodeSource(photoLike(64, 48), recipe);
        Header sourceHeader;
        ASSERT_TRUE(readCoefficients(source, &sourceHeader).has_value());
        ASSERT_EQ(sourceHeader.colours, c.space) << "the source is not what the case says";
        for (const int orientation : {1, 3}) {
            const Result<LosslessJpeg> result = transcode(source, orientation);
            ASSERT_TRUE(result.ok()) << result.error().reason;
            Header header;
            ASSERT_TRUE(readCoefficients(result->bytes, &header).has_value());
            EXPECT_EQ(header.colours, c.space);
            EXPECT_EQ(header.jfif, c.jfif);
            EXPECT_EQ(header.adobeTransform, c.adobeTransform);
            if (orientation == 1) {
                EXPECT_EQ(largestDifference(decodePixels(result->bytes), decodePixels(source)), 0);
            }
        }
    }
}

// A copy of what libjpeg could only guess at is not a copy: every damaged or
// foreign input is refused with a reason, and none brings the process down.
TEST(LosslessJpeg, RefusesWhatItCannotCopyExactly)
{
    const Bytes good = encodeSource(photoLike(128, 96), {});
    const std::vector<Marker> markers = markersOf(good);
    ASSERT_FALSE(markers.empty());
    ASSERT_EQ(markers.back().code, 0xC0);

    Bytes damaged = good; // entropy data overwritten in the middle
    std::fill(damaged.begin() + long(good.size() / 2), damaged.begin() + long(good.size() / 2 + 40),
              uint8_t(0xFF));
    Bytes huge = good; // a frame that claims 50000 x 50000 pixels
    const uint8_t frameMarker[] = {0xFF, 0xC0};
    const auto frame =
        std::search(huge.begin(), huge.end(), std::begin(frameMarker), std::end(frameMarker));
    ASSERT_NE(frame, huge.end());
    frame[5] = 0xC3, frame[6] = 0x50, frame[7] = 0xC3, frame[8] = 0x50;
    Bytes garbage(5000);
    cv::RNG rng(11);
    rng.fill(garbage, cv::RNG::UNIFORM, 0, 256);
    garbage[0] = 0xFF, garbage[1] = 0xD8; // it starts like a JPEG

    // A progressive file of more scans than any encoder writes: every AC
    // coefficient alone, one bit at a time.
    Recipe manyScans;
    manyScans.colours = Colours::Grey;
    manyScans.scans.push_back({1, {0, 0, 0, 0}, 0, 0, 0, 0});
    for (int k = 1; k < DCTSIZE2; ++k) {
        manyScans.scans.push_back({1, {0, 0, 0, 0}, k, k, 0, 8});
        for (int bit = 8; bit > 0; --bit) {
            manyScans.scans.push_back({1, {0, 0, 0, 0}, k, k, bit, bit - 1});
        }
    }
    const Bytes scans = encodeSource(photoLike(32, 32), manyScans);
    ASSERT_FALSE(scans.empty());
    ASSERT_TRUE(readCoefficients(scans).has_value()) << "the file is sound, only slow to read";

    const struct {
        const char* name;
        Bytes bytes;
        const char* reasonHas;
    } cases[] = {
        {"empty", {}, "empty"},
        {"only the start marker", {0xFF, 0xD8}, ""},
        {"not a JPEG", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, ""},
        {"random bytes", garbage, ""},
        {"cut in the header", Bytes(good.begin(), good.begin() + 100), ""},
        {"cut in the scan", Bytes(good.begin(), good.begin() + long(good.size() / 2)), ""},
        {"damaged scan", damaged, ""},
        {"too many pixels", huge, "pixels"},
        {"too many scans", scans, "scans"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<LosslessJpeg> result = transcode(c.bytes, 1);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().code, Error::Code::Unreadable);
        EXPECT_FALSE(result.error().message.empty());
        EXPECT_FALSE(result.error().reason.empty());
        EXPECT_NE(result.error().reason.find(c.reasonHas), std::string::npos)
            << result.error().reason;
    }
}

Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Camera files bring what the synthetic ones do not: restart markers, Adobe
// markers on YCbCr, CMYK with a profile of many chunks, greyscale with a
// profile, progressive sources.
TEST(LosslessJpeg, CopiesRealPhotosToTheSamePixels)
{
    int photos = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KALVIO_PHOTOS_DIR)) {
        if (entry.path().extension() != ".jpg") {
            continue;
        }
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const Bytes source = readFile(entry.path());
        ASSERT_FALSE(source.empty());
        const Result<LosslessJpeg> result = transcode(source, 1);
        if (name.rfind("truncated", 0) == 0) {
            EXPECT_FALSE(result.ok());
            continue;
        }
        ++photos;
        ASSERT_TRUE(result.ok()) << result.error().reason;
        Header sourceHeader;
        Header header;
        const std::optional<Coefficients> stored = readCoefficients(source, &sourceHeader);
        const std::optional<Coefficients> written = readCoefficients(result->bytes, &header);
        ASSERT_TRUE(stored.has_value());
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(differenceBetween(*stored, *written), "");
        EXPECT_EQ(header.colours, sourceHeader.colours);
        EXPECT_EQ(header.icc, sourceHeader.icc);
        EXPECT_EQ(largestDifference(decodePixels(result->bytes), decodePixels(source)), 0);
        // No more than the plain copy and the profile's markers.
        size_t profileBytes = 0;
        for (const Bytes& chunk : profileChunksOf(source)) {
            profileBytes += 4 + chunk.size();
        }
        EXPECT_LE(result->bytes.size(), standardCopySize(source) + profileBytes);
    }
    EXPECT_GE(photos, 10);
}

// Most photos do not end on whole MCUs both ways, and then only the turns
// that leave their cut edges in place are done.
TEST(LosslessJpeg, TurnsRealPhotosWhereTheirSizeAllows)
{
    const struct {
        const char* name;
        int orientation;
        bool turned;
    } cases[] = {
        {"orientation_3.jpg", 3, false}, // 308 x 410, 4:4:4: neither edge whole
        {"orientation_5.jpg", 5, true},  // a transpose moves no edge
        {"orientation_6.jpg", 6, false},
        {"orientation_8.jpg", 8, false},
        {"nikon_d800e_display_p3.jpg", 6, true}, // 600 x 400: both edges whole
        {"nikon_d800e_display_p3.jpg", 7, true},
        {"greyscale_concert.jpg", 8, true}, // 400 x 267: only the right edge whole
        {"greyscale_concert.jpg", 6, false},
        {"cmyk_canon_300d.jpg", 2, false}, // 500 x 333
        {"cmyk_canon_300d.jpg", 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", orientation " << c.orientation);
        const Bytes source = readFile(std::filesystem::path(KALVIO_PHOTOS_DIR) / c.name);
        Header sourceHeader;
        const std::optional<Coefficients> stored = readCoefficients(source, &sourceHeader);
        ASSERT_TRUE(stored.has_value());
        const Result<LosslessJpeg> result = transcode(source, c.orientation);
        ASSERT_TRUE(result.ok()) << result.error().reason;
        EXPECT_EQ(result->upright, c.turned);
        Header header;
        const std::optional<Coefficients> written = readCoefficients(result->bytes, &header);
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(
            differenceBetween(uprightCoefficients(*stored, c.turned ? c.orientation : 1), *written),
            "");
        EXPECT_EQ(header.icc, sourceHeader.icc);
    }
}

} // namespace
} // namespace kalvio::engine
