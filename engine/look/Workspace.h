// SPDX-License-Identifier: GPL-3.0-or-later
// The blocks of one look encoding and the memory its bands of samples are
// made in, shared by the coefficient writer and the colour correction.
#pragma once

#include "engine/LookEncoder.h"
#include "engine/look/Quantization.h"
#include "engine/look/Trellis.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kalvio::engine::look
{

struct Layout {
    int width = 0;
    int height = 0;
    bool fullColour = false;
    // Grey throughout (every pixel's red, green and blue alike): luma alone
    // is written, as one component.
    bool grey = false;
    // Blocks per component, as libjpeg counts them, and rounded up to whole MCUs.
    std::array<JDIMENSION, 3> blocksWide{};
    std::array<JDIMENSION, 3> blocksHigh{};
    std::array<JDIMENSION, 3> arrayWide{};
    std::array<JDIMENSION, 3> arrayHigh{};
};

// Rows of full-resolution samples a band keeps above and below its own: what
// the colour at half resolution of the band's edge rows depends on.
inline constexpr int kHalo = 2;

// The tables of Y, Cb and Cr `settings` quantize with.
inline std::array<std::array<uint16_t, 64>, 3> tablesOf(const LookSettings& settings)
{
    std::array<std::array<uint16_t, 64>, 3> tables = tablesFor(settings.strength);
    for (size_t c = 0; c < 3; ++c) {
        if (settings.dcSteps[c] != 0) {
            tables[c][0] = settings.dcSteps[c];
        }
    }
    return tables;
}

// What encoding one picture needs besides libjpeg's own memory: made before
// libjpeg starts, since a longjmp out of it must skip no destructor.
struct Workspace {
    Workspace(const Layout& layout, const LookSettings& settings)
        : lambda(kSquaredStepsPerBit * std::pow(float(settings.strength), kTradeGrowth)),
          scans(settings.scans), tables(tablesOf(settings)), reciprocals{reciprocalsOf(tables[0]),
                                                                         reciprocalsOf(tables[1]),
                                                                         reciprocalsOf(tables[2])},
          mcu(layout.fullColour ? 8 : 16), paddedWidth((layout.width + mcu - 1) / mcu * mcu),
          chromaWidth(layout.fullColour ? paddedWidth : paddedWidth / 2),
          y(size_t(paddedWidth) * size_t(mcu + 2 * kHalo)), cb(y.size()), cr(y.size()),
          box(size_t(chromaWidth) * 10), upper(size_t(paddedWidth)), lower(upper.size()),
          cbSmall(size_t(chromaWidth) * 10), crSmall(cbSmall.size()), cbDecoded(cbSmall.size()),
          crDecoded(cbSmall.size()), cbUpper(upper.size()), cbLower(upper.size()),
          zeroingStride(size_t(paddedWidth) / 8), zeroing(zeroingStride * 2),
          colourZeroing(size_t(chromaWidth) / 8)
    {
    }

    // What a bit is worth in squared steps of error, to the block quantizer.
    float lambda;
    int scans; // the scan script
    // Y, Cb and Cr.
    std::array<std::array<uint16_t, 64>, 3> tables;
    std::array<std::array<float, 64>, 3> reciprocals;
    int mcu;
    int paddedWidth;
    int chromaWidth;
    // One band of MCUs and its halo rows: full-resolution samples.
    std::vector<float> y, cb, cr;
    // Colour at half resolution: box averages of the band's rows and one row
    // either side, a decoder's upsampling of two of them, the result (the
    // band's rows and one either side).
    std::vector<float> box, upper, lower, cbSmall, crSmall;
    // The same as a decoder gets it back from the quantized blocks.
    std::vector<float> cbDecoded, crDecoded;
    // A decoder's upsampling of two rows of the blue difference, while the
    // red one's is in `upper` and `lower`.
    std::vector<float> cbUpper, cbLower;
    // What quantize() drops in each luma block of the band (two rows of
    // blocks at most), and in each colour block at half resolution.
    size_t zeroingStride;
    std::vector<float> zeroing, colourZeroing;
    // The bits of each AC symbol in luma's and colour's Huffman tables.
    std::array<SymbolBits, 2> symbolBits{};
};

} // namespace kalvio::engine::look
