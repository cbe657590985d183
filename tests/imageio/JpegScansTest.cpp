// SPDX-License-Identifier: GPL-3.0-or-later
// A progressive JPEG may hold any number of scans, each a pass over the whole
// picture: past what encoders write, the file is refused, not decoded for
// minutes.
#include "ImageSourceTestSupport.h"

#include <QFile>
#include <cstdio>
#include <jpeglib.h>
#include <vector>

using namespace kalvio;

namespace
{

// A 32 x 32 grey progressive JPEG with a scan per coefficient and bit plane:
// one DC scan, then for every AC coefficient a first scan and `refinements`
// refinement scans.
bool writeManyScans(const std::string& path, int refinements)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = 32;
    cinfo.image_height = 32;
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    std::vector<jpeg_scan_info> scans;
    scans.push_back({1, {0, 0, 0, 0}, 0, 0, 0, 0});
    for (int k = 1; k < 64; ++k) {
        scans.push_back({1, {0, 0, 0, 0}, k, k, 0, refinements});
        for (int al = refinements; al > 0; --al) {
            scans.push_back({1, {0, 0, 0, 0}, k, k, al, al - 1});
        }
    }
    cinfo.scan_info = scans.data();
    cinfo.num_scans = int(scans.size());
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(32);
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < 32; ++x) {
            row[size_t(x)] = JSAMPLE((x * 7 + int(cinfo.next_scanline) * 13) & 0xFF);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(file) == 0;
}

} // namespace

TEST(JpegScans, AFewHundredScansDecodeMoreAreRefused)
{
    test::TempDir tmp;
    const struct {
        int refinements; // scans: 1 + 63 * (1 + refinements)
        bool decodes;
    } cases[] = {{6, true}, {8, false}}; // 442 and 568 scans
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refinements);
        const std::string path = tmp.file("scans" + std::to_string(c.refinements) + ".jpg");
        ASSERT_TRUE(writeManyScans(path, c.refinements));
        QString error;
        auto source = ImageSource::open(path, &error);
        ASSERT_NE(source, nullptr) << error.toStdString();
        DecodedImage decoded;
        EXPECT_EQ(source->decode(decoded, &error), c.decodes) << error.toStdString();
        if (!c.decodes) {
            EXPECT_TRUE(error.contains(QStringLiteral("more than 500 progressive scans")))
                << error.toStdString();
        }
    }
}
