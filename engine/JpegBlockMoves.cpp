// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/JpegBlockMoves.h"

#include <algorithm>
#include <utility>

namespace kalvio::engine
{
namespace
{

// Where each coefficient of a moved block comes from. A mirror keeps every
// frequency and flips the sign of the odd ones along it (cos((2(7-x)+1)uπ/16)
// is (-1)^u times cos((2x+1)uπ/16)), so it is exact in the coefficients.
struct BlockMap {
    int from[DCTSIZE2];
    bool negate[DCTSIZE2];
};

BlockMap blockMapOf(const Moves& moves)
{
    BlockMap map{};
    for (int v = 0; v < DCTSIZE; ++v) {
        for (int u = 0; u < DCTSIZE; ++u) {
            // (u, v) of the result is (su, sv) of the mirrored source.
            const int su = moves.transpose ? v : u;
            const int sv = moves.transpose ? u : v;
            map.from[v * DCTSIZE + u] = sv * DCTSIZE + su;
            map.negate[v * DCTSIZE + u] =
                ((moves.mirrorColumns && su % 2 == 1) != (moves.mirrorRows && sv % 2 == 1));
        }
    }
    return map;
}

JDIMENSION roundUp(JDIMENSION value, int multiple)
{
    const auto m = JDIMENSION(multiple);
    return (value + m - 1) / m * m;
}

} // namespace

JDIMENSION storedWide(const jpeg_component_info& component)
{
    return roundUp(component.width_in_blocks, component.h_samp_factor);
}

JDIMENSION storedHigh(const jpeg_component_info& component)
{
    return roundUp(component.height_in_blocks, component.v_samp_factor);
}

bool movesExactly(const jpeg_decompress_struct& source, const Moves& moves)
{
    const auto mcuWide = JDIMENSION(source.max_h_samp_factor * DCTSIZE);
    const auto mcuHigh = JDIMENSION(source.max_v_samp_factor * DCTSIZE);
    return (!moves.mirrorColumns || source.image_width % mcuWide == 0) &&
           (!moves.mirrorRows || source.image_height % mcuHigh == 0);
}

// Rows of turned blocks filled at once: a transposed band is read along
// rows of the source, a few kilobytes of each, rather than block by block
// down its columns.
constexpr JDIMENSION kBandRows = 16;

void requestTurned(jpeg_decompress_struct* source, const Moves& moves, jvirt_barray_ptr* turned)
{
    for (int c = 0; c < source->num_components; ++c) {
        const jpeg_component_info& component = source->comp_info[c];
        const JDIMENSION wide = moves.transpose ? storedHigh(component) : storedWide(component);
        const JDIMENSION high = moves.transpose ? storedWide(component) : storedHigh(component);
        turned[c] = (*source->mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(source),
                                                        JPOOL_IMAGE, FALSE, wide, high, kBandRows);
    }
}

namespace
{

void moveBlock(const JCOEF* in, JCOEF* out, const BlockMap& map)
{
    for (int k = 0; k < DCTSIZE2; ++k) {
        const JCOEF value = in[map.from[k]];
        out[k] = map.negate[k] ? JCOEF(-value) : value;
    }
}

} // namespace

void moveBlocks(jpeg_decompress_struct* source, jvirt_barray_ptr* stored, jvirt_barray_ptr* turned,
                const Moves& moves)
{
    const BlockMap map = blockMapOf(moves);
    auto* common = reinterpret_cast<j_common_ptr>(source);
    for (int c = 0; c < source->num_components; ++c) {
        const jpeg_component_info& component = source->comp_info[c];
        const JDIMENSION wide = storedWide(component);
        const JDIMENSION high = storedHigh(component);
        // Where a block of the source lands once it is mirrored.
        const auto column = [&](JDIMENSION x) {
            return moves.mirrorColumns ? wide - 1 - x : x;
        };
        const auto row = [&](JDIMENSION y) {
            return moves.mirrorRows ? high - 1 - y : y;
        };
        const JDIMENSION turnedWide = moves.transpose ? high : wide;
        const JDIMENSION turnedHigh = moves.transpose ? wide : high;
        for (JDIMENSION top = 0; top < turnedHigh; top += kBandRows) {
            const JDIMENSION rows = std::min(kBandRows, turnedHigh - top);
            JBLOCKARRAY out =
                (*source->mem->access_virt_barray)(common, turned[c], top, rows, TRUE);
            if (!moves.transpose) {
                for (JDIMENSION i = 0; i < rows; ++i) {
                    JBLOCKROW in = (*source->mem->access_virt_barray)(common, stored[c],
                                                                      row(top + i), 1, FALSE)[0];
                    for (JDIMENSION x = 0; x < turnedWide; ++x) {
                        moveBlock(in[column(x)], out[i][x], map);
                    }
                }
                continue;
            }
            // Row y of the result is column y of the source.
            for (JDIMENSION x = 0; x < turnedWide; ++x) {
                JBLOCKROW in =
                    (*source->mem->access_virt_barray)(common, stored[c], row(x), 1, FALSE)[0];
                for (JDIMENSION i = 0; i < rows; ++i) {
                    moveBlock(in[column(top + i)], out[i][x], map);
                }
            }
        }
    }
}

void transposeFrame(jpeg_compress_struct* target)
{
    std::swap(target->image_width, target->image_height);
    for (int c = 0; c < target->num_components; ++c) {
        std::swap(target->comp_info[c].h_samp_factor, target->comp_info[c].v_samp_factor);
    }
    for (JQUANT_TBL* table : target->quant_tbl_ptrs) {
        if (table == nullptr) {
            continue;
        }
        for (int v = 0; v < DCTSIZE; ++v) {
            for (int u = v + 1; u < DCTSIZE; ++u) {
                std::swap(table->quantval[v * DCTSIZE + u], table->quantval[u * DCTSIZE + v]);
            }
        }
    }
}

} // namespace kalvio::engine
