// SPDX-License-Identifier: GPL-3.0-or-later
// The look encoder's writer: it makes the quantized coefficients of a picture
// band by band and has libjpeg write them; and the decoder the search scores
// its probes with.
#include "engine/LibjpegGlue.h"
#include "engine/LookEncoder.h"
#include "engine/look/ColourCorrection.h"
#include "engine/look/Quantization.h"
#include "engine/look/ScanScripts.h"
#include "engine/look/Trellis.h"
#include "engine/look/Workspace.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace kalvio::engine::look
{
namespace
{

// Counts each component's 8 x 8 blocks twice: blocksWide and blocksHigh cover the samples that
// exist, arrayWide and arrayHigh round those up to whole MCUs. A grey picture still gets counts
// for components 1 and 2, but the loops below stop before using them.
Layout layoutOf(int width, int height, bool fullColour, bool grey)
{
    fullColour = fullColour || grey; // one component: its blocks are its MCUs
    Layout l;
    l.grey = grey;
    l.width = width;
    l.height = height;
    l.fullColour = fullColour;
    const int maxFactor = fullColour ? 1 : 2;
    for (int c = 0; c < 3; ++c) {
        const int factor = c == 0 ? maxFactor : 1;
        // With colour at half resolution, a width of 17 gives 17 luma samples, so 3 blocks, and
        // (17 + 1) / 2 = 9 colour samples, so 2 blocks. The product is taken in 64 bits because
        // doubling a large int could overflow.
        const auto samplesWide = JDIMENSION((int64_t(width) * factor + maxFactor - 1) / maxFactor);
        const auto samplesHigh = JDIMENSION((int64_t(height) * factor + maxFactor - 1) / maxFactor);
        l.blocksWide[size_t(c)] = (samplesWide + 7) / 8;
        l.blocksHigh[size_t(c)] = (samplesHigh + 7) / 8;
        // Luma at factor 2 needs an even count, so the 3 blocks of the example become 4; colour at
        // factor 1 keeps its 2.
        l.arrayWide[size_t(c)] = (l.blocksWide[size_t(c)] + JDIMENSION(factor) - 1) /
                                 JDIMENSION(factor) * JDIMENSION(factor);
        l.arrayHigh[size_t(c)] = (l.blocksHigh[size_t(c)] + JDIMENSION(factor) - 1) /
                                 JDIMENSION(factor) * JDIMENSION(factor);
    }
    return l;
}

// Rounds a block's coefficients, then weighs, beyond the detail texture hides,
// which of them to round down or drop for the bits it saves.
void quantizeBlock(const Workspace& work, size_t component, const float* coefficients,
                   float zeroBelow, JCOEF* levels)
{
    // The rounded levels must be in place first, as the trellis step revises them. Both steps get
    // the same zeroBelow, so they agree on what counts as hidden detail.
    quantize(coefficients, work.reciprocals[component], zeroBelow, levels);
    // Luma is priced with the first set of symbol costs and both colour components share the
    // second, in step with the AC Huffman tables the costs were read from.
    trellisQuantize(coefficients, work.reciprocals[component], zeroBelow, work.lambda,
                    work.symbolBits[component == 0 ? 0 : 1], levels);
}

// Fills the coefficient arrays one band of MCUs at a time: colour conversion,
// colour at half resolution, transform and quantization, with only one band
// of float samples in memory.
void fillCoefficients(j_compress_ptr info, jvirt_barray_ptr* arrays, const Image& image,
                      const Layout& layout, Workspace& work)
{
    // The planes hold one band plus kHalo rows above and below it, and are refilled for every
    // band. Rows of a coefficient array must be visited top to bottom: it is requested without
    // zeroing, and libjpeg raises an error when a write skips rows not yet written.
    const int mcu = work.mcu;
    const int paddedWidth = work.paddedWidth;
    const int chromaWidth = work.chromaWidth;
    float block[64];
    float coefficients[64];
    // Gathers an 8 x 8 block from a plane whose rows are stride floats apart; x is a sample
    // column, not a block index. The result lands in the shared coefficients buffer, so it has to
    // be quantized before the next call.
    const auto transformBlock = [&](const float* plane, int stride, int x) {
        for (int j = 0; j < 8; ++j) {
            std::memcpy(block + j * 8, plane + size_t(j) * size_t(stride) + size_t(x),
                        8 * sizeof(float));
        }
        forwardDct(block, coefficients);
    };
    const size_t haloOffset = size_t(kHalo) * size_t(paddedWidth);

    const int bands = (layout.height + mcu - 1) / mcu;
    for (int band = 0; band < bands; ++band) {
        // Samples of the band and its halo, edges repeated past the picture.
        for (int row = -kHalo; row < mcu + kHalo; ++row) {
            // Row 0 stands in for the halo above the first band and the last row for everything
            // below the picture. At height 20 with 16-row bands, row 4 of band 1 would be source
            // row 20 and is read as 19.
            const int sourceRow = std::clamp(band * mcu + row, 0, layout.height - 1);
            const uint8_t* pixels = image.row(sourceRow);
            float* y = work.y.data() + size_t(row + kHalo) * size_t(paddedWidth);
            float* cb = work.cb.data() + size_t(row + kHalo) * size_t(paddedWidth);
            float* cr = work.cr.data() + size_t(row + kHalo) * size_t(paddedWidth);
            for (int x = 0; x < layout.width; ++x) {
                const uint8_t* p = pixels + 3 * x;
                // Pixels are stored blue, green, red.
                const float b = p[0], g = p[1], r = p[2];
                // The JPEG YCbCr weights. Luma is shifted by 128 to centre it on zero as the
                // transform expects; colour is already centred, so the usual +128 is left out.
                y[x] = 0.299f * r + 0.587f * g + 0.114f * b - 128.0f;
                cb[x] = -0.168736f * r - 0.331264f * g + 0.5f * b;
                cr[x] = 0.5f * r - 0.418688f * g - 0.081312f * b;
            }
            for (int x = layout.width; x < paddedWidth; ++x) {
                y[x] = y[layout.width - 1];
                cb[x] = cb[layout.width - 1];
                cr[x] = cr[layout.width - 1];
            }
        }
        // Two rows of luma blocks a band when colour is halved, one when it is not.
        const int lumaRows = mcu / 8;
        for (int br = 0; br < lumaRows; ++br) {
            // Measured before the colour is quantized, because the colour thresholds below are
            // derived from these.
            float* zeroing = work.zeroing.data() + size_t(br) * work.zeroingStride;
            for (JDIMENSION bx = 0; bx < layout.blocksWide[0]; ++bx) {
                zeroing[bx] =
                    zeroingFor(work.y.data() + haloOffset + size_t(br * 8) * size_t(paddedWidth),
                               paddedWidth, int(bx) * 8);
            }
        }
        // A colour block at half resolution drops only what its smoothest
        // luma block would: colour errors show on the smooth part.
        if (!layout.fullColour) {
            // The small planes carry one row above the band and one below, so the band's own 8
            // rows start at row 1.
            halveColour(work.cb.data(), paddedWidth, work, work.cbSmall.data());
            halveColour(work.cr.data(), paddedWidth, work, work.crSmall.data());
            const JDIMENSION lastRow = layout.blocksHigh[0] - 1;
            const JDIMENSION lastColumn = layout.blocksWide[0] - 1;
            // At height 20 there are 3 luma block rows, so band 1 has row 2 but no row 3, and its
            // colour blocks look only at the upper pair. The clamp on `right` does the same for an
            // odd number of columns.
            const bool secondRow = JDIMENSION(band * 2 + 1) <= lastRow;
            for (JDIMENSION bx = 0; bx < layout.blocksWide[1]; ++bx) {
                const JDIMENSION x = 2 * bx;
                const JDIMENSION right = std::min(x + 1, lastColumn);
                float least = std::min(work.zeroing[x], work.zeroing[right]);
                if (secondRow) {
                    const float* below = work.zeroing.data() + work.zeroingStride;
                    least = std::min({least, below[x], below[right]});
                }
                work.colourZeroing[bx] = least;
            }
            // What a decoder gets back, with the plain averages next to the band.
            const size_t rowBytes = size_t(chromaWidth) * sizeof(float);
            // Row 9 is the one just below the band: one row above, then 8 of the band.
            const size_t belowBand = size_t(9) * size_t(chromaWidth);
            for (const auto& [to, from] : {std::pair{&work.cbDecoded, &work.cbSmall},
                                           std::pair{&work.crDecoded, &work.crSmall}}) {
                // Only the two outer rows are copied here; the 8 between them are filled as the
                // colour blocks are quantized.
                std::memcpy(to->data(), from->data(), rowBytes);
                std::memcpy(to->data() + belowBand, from->data() + belowBand, rowBytes);
            }
        }
        // At full resolution a colour block covers the same pixels as the luma block at its index,
        // so it takes that threshold directly.
        const float* colourZeroing =
            layout.fullColour ? work.zeroing.data() : work.colourZeroing.data();
        // At full resolution these planes have rows paddedWidth apart but are read below with
        // chromaWidth as the stride, so the two widths must be equal in that case.
        const float* cbBand = work.cb.data() + haloOffset;
        const float* crBand = work.cr.data() + haloOffset;
        if (!layout.fullColour) {
            cbBand = work.cbSmall.data() + chromaWidth;
            crBand = work.crSmall.data() + chromaWidth;
        }
        // A band is one MCU high and colour has one block row per MCU, so the band number is also
        // the colour block row.
        const auto blockRow = JDIMENSION(band);
        for (int c = 1; c < (layout.grey ? 1 : 3); ++c) {
            if (blockRow >= layout.blocksHigh[size_t(c)]) {
                continue;
            }
            JBLOCKARRAY rows = (*info->mem->access_virt_barray)(
                reinterpret_cast<j_common_ptr>(info), arrays[c], blockRow, 1, TRUE);
            float* decoded = (c == 1 ? work.cbDecoded : work.crDecoded).data() + chromaWidth;
            for (JDIMENSION bx = 0; bx < layout.blocksWide[size_t(c)]; ++bx) {
                transformBlock(c == 1 ? cbBand : crBand, chromaWidth, int(bx) * 8);
                quantizeBlock(work, size_t(c), coefficients, colourZeroing[bx], rows[0][bx]);
                if (!layout.fullColour) {
                    // Decodes the levels just chosen, with the table that goes into the file, so
                    // the decoded planes include the quantization error. This overwrites block,
                    // which transformBlock refills for the next one.
                    inverseDct(rows[0][bx], work.tables[size_t(c)], block);
                    for (int j = 0; j < 8; ++j) {
                        std::memcpy(decoded + size_t(j) * size_t(chromaWidth) + size_t(bx) * 8,
                                    block + j * 8, 8 * sizeof(float));
                    }
                }
            }
        }
        // Has to sit between the two loops: it needs both decoded colour planes of this band
        // complete, and luma is transformed only afterwards.
        if (!layout.fullColour) {
            sharpenLuma(work, work.cbDecoded.data(), work.crDecoded.data());
        }
        for (int br = 0; br < lumaRows; ++br) {
            const auto lumaRow = JDIMENSION(band * lumaRows + br);
            // The last band may reach past the picture: at height 20, band 1 stops before luma row
            // 3.
            if (lumaRow >= layout.blocksHigh[0]) {
                break;
            }
            JBLOCKARRAY rows = (*info->mem->access_virt_barray)(
                reinterpret_cast<j_common_ptr>(info), arrays[0], lumaRow, 1, TRUE);
            const float* zeroing = work.zeroing.data() + size_t(br) * work.zeroingStride;
            for (JDIMENSION bx = 0; bx < layout.blocksWide[0]; ++bx) {
                transformBlock(work.y.data() + haloOffset + size_t(br * 8) * size_t(paddedWidth),
                               paddedWidth, int(bx) * 8);
                quantizeBlock(work, 0, coefficients, zeroing[bx], rows[0][bx]);
            }
        }
    }
}

// libjpeg reports errors by jumping back to the setjmp, skipping whatever was running, so keep
// objects that need a destructor out of the code after it. Destroying info on either path frees
// the coefficient arrays too, as they belong to its memory pool.
bool encodeToBuffer(const Image& image, const Layout& layout, Workspace& work,
                    libjpeg::MemorySink* sink)
{
    jpeg_compress_struct info;
    libjpeg::Errors errors;
    info.err = libjpeg::install(errors);
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    info.dest = &sink->base;
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Reads in_color_space, so that is set first. It also installs the standard Huffman tables and
    // the default sampling factors that are adjusted below.
    jpeg_set_defaults(&info);
    if (layout.grey) {
        jpeg_set_colorspace(&info, JCS_GRAYSCALE);
    }
    const int lumaFactor = layout.fullColour ? 1 : 2;
    info.comp_info[0].h_samp_factor = lumaFactor;
    info.comp_info[0].v_samp_factor = lumaFactor;
    for (int c = 0; c < info.num_components; ++c) {
        // Each component gets its own table slot. Scale 100 leaves the entries as they are, and
        // TRUE holds them to the 255 that baseline JPEG allows.
        unsigned int table[64];
        std::copy(work.tables[size_t(c)].begin(), work.tables[size_t(c)].end(), table);
        jpeg_add_quant_table(&info, c, table, 100, TRUE);
        info.comp_info[c].quant_tbl_no = c;
    }
    // Must come before fillCoefficients, whose trellis step reads these costs. They are estimates
    // from the standard tables, since optimize_coding has libjpeg build the final ones from the
    // finished coefficients.
    for (int t = 0; t < 2; ++t) {
        work.symbolBits[size_t(t)] = symbolBitsOf(*info.ac_huff_tbl_ptrs[t]);
    }
    useScanScript(&info, work.scans);
    info.optimize_coding = TRUE;

    // Not zeroed first: every block a component has is written, and libjpeg
    // pads the MCUs past a component's edges with blocks of its own.
    jvirt_barray_ptr arrays[3];
    for (int c = 0; c < info.num_components; ++c) {
        arrays[c] = (*info.mem->request_virt_barray)(
            reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, FALSE, layout.arrayWide[size_t(c)],
            layout.arrayHigh[size_t(c)], JDIMENSION(info.comp_info[c].v_samp_factor));
    }
    (*info.mem->realize_virt_arrays)(reinterpret_cast<j_common_ptr>(&info));
    fillCoefficients(&info, arrays, image, layout, work);
    // The rows past a component's last block are read along with the MCU
    // rows they complete, though their blocks are not used.
    for (int c = 0; c < info.num_components; ++c) {
        // With 3 luma block rows in an array of 4, row 3 was never written. Asking for it as
        // writable marks it as defined; without that, libjpeg would raise an error when it reads
        // the row.
        const auto from = layout.blocksHigh[size_t(c)];
        const auto to = layout.arrayHigh[size_t(c)];
        if (to > from) {
            (*info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&info), arrays[c], from,
                                            to - from, TRUE);
        }
    }
    // Takes the place of the usual start and scanline calls. The coefficients are read and coded
    // in jpeg_finish_compress, so the arrays must stay alive until then.
    jpeg_write_coefficients(&info, arrays);
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

bool decodeToImage(const std::vector<uint8_t>& bytes, Image& image)
{
    jpeg_decompress_struct info;
    libjpeg::Errors errors;
    info.err = libjpeg::install(errors);
    // Damaged or cut-off data often makes libjpeg warn and fill in samples rather than fail, so
    // warnings are counted and any of them makes the result false. The image has been replaced by
    // then.
    errors.base.emit_message = libjpeg::countWarnings;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // The same channel order that fillCoefficients and isGrey read, so decoded pictures compare
    // directly with the source.
    info.out_color_space = JCS_EXT_BGR;
    info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&info);
    image = Image(int(info.output_width), int(info.output_height), 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.row(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    const bool clean = errors.base.num_warnings == 0;
    jpeg_destroy_decompress(&info);
    return clean;
}

} // namespace
} // namespace kalvio::engine::look

namespace kalvio::engine
{

// Clears bytes before any check, so a rejected image does not leave an earlier result behind. Grey
// pictures are written with a single component unless keepColour is set, which costs a scan of the
// pixels.
bool encodeLookJpeg(const Image& image, const LookSettings& settings, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (image.empty() || image.channels() != 3) {
        return false;
    }
    try {
        const look::Layout layout =
            look::layoutOf(image.width(), image.height(), settings.fullColour,
                           !settings.keepColour && isGrey(image));
        look::Workspace work(layout, settings);
        libjpeg::MemorySink sink = libjpeg::emptySink();
        const bool ok = look::encodeToBuffer(image, layout, work, &sink);
        // Called on failure as well, since the sink may already hold part of the output.
        return libjpeg::takeSink(ok, sink, bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The match is exact: one pixel whose channels differ by 1 makes the picture colour. It stops at
// the first such pixel, so only grey pictures are scanned in full.
bool isGrey(const Image& image)
{
    if (image.channels() != 3) {
        return false;
    }
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* p = image.row(y);
        for (int x = 0; x < image.width(); ++x, p += 3) {
            if (p[0] != p[1] || p[1] != p[2]) {
                return false;
            }
        }
    }
    return true;
}

// Empty input leaves image untouched, but other failures may come after it has been replaced, so
// its content counts only when this returns true.
bool decodeJpeg(const std::vector<uint8_t>& bytes, Image& image)
{
    if (bytes.empty()) {
        return false;
    }
    try {
        return look::decodeToImage(bytes, image);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace kalvio::engine
