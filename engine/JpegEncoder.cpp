// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/JpegEncoder.h"

#include "engine/LibjpegGlue.h"

namespace kalvio::engine
{
namespace
{

// The libjpeg part: plain C objects only between setjmp and any longjmp, so
// no destructor is skipped. The caller frees what `sink` holds.
bool encodeToBuffer(const Image& image, int quality, bool progressive, bool optimizeCoding,
                    bool fullColour, libjpeg::MemorySink* sink)
{
    jpeg_compress_struct info;
    libjpeg::Errors errors;
    info.err = libjpeg::install(errors);
    // setjmp returns 0 on this first pass and nonzero when a libjpeg error jumps back from a call
    // below.
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    info.dest = &sink->base;
    info.image_width = static_cast<JDIMENSION>(image.width());
    info.image_height = static_cast<JDIMENSION>(image.height());
    const int channels = image.channels();
    info.input_components = channels == 1 ? 1 : channels;
    info.in_color_space = channels == 1   ? JCS_GRAYSCALE
                          : channels == 3 ? JCS_EXT_BGR
                                          : JCS_EXT_BGRX;
    // The defaults depend on in_color_space and reset quality, sampling and scans, so the colour
    // space is set before this call and every adjustment comes after it.
    jpeg_set_defaults(&info);
    // libjpeg clamps quality to 1..100; TRUE caps the quantizer steps at 255, as baseline needs.
    jpeg_set_quality(&info, quality, TRUE);
    // Component 0 is luma, by default sampled 2x2 against 1x1 for chroma; at 1x1 all three match,
    // so chroma is not reduced.
    if (fullColour && channels != 1) {
        info.comp_info[0].h_samp_factor = 1;
        info.comp_info[0].v_samp_factor = 1;
    }
    if (progressive) {
        jpeg_simple_progression(&info);
    }
    if (optimizeCoding) {
        info.optimize_coding = TRUE;
    }
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < image.height(); ++y) {
        JSAMPROW row = const_cast<JSAMPROW>(image.row(y));
        jpeg_write_scanlines(&info, &row, 1);
    }
    // With progressive scans or optimized tables libjpeg holds the coefficients back and writes
    // the coded data here, so errors can still arise at this point.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

bool encodeJpeg(const Image& image, int quality, bool progressive, bool optimizeCoding,
                std::vector<uint8_t>& bytes)
{
    return encodeJpeg(image, quality, progressive, optimizeCoding, false, bytes);
}

bool encodeJpeg(const Image& image, int quality, bool progressive, bool optimizeCoding,
                bool fullColour, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    const int channels = image.channels();
    // An Image may have 2 channels, which match no colour space chosen above.
    if (image.empty() || (channels != 1 && channels != 3 && channels != 4)) {
        return false;
    }
    libjpeg::MemorySink sink = libjpeg::emptySink();
    const bool ok = encodeToBuffer(image, quality, progressive, optimizeCoding, fullColour, &sink);
    return libjpeg::takeSink(ok, sink, bytes);
}

} // namespace kalvio::engine
