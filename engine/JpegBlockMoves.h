// SPDX-License-Identifier: GPL-3.0-or-later
// Turning a JPEG upright without loss: its DCT blocks moved and their
// coefficients transposed or sign-flipped, which is exact, where the edges
// that move are whole MCUs. For the lossless transcoder; libjpeg's types.
#pragma once

#include <cstdio>
#include <jpeglib.h>

namespace kalvio::engine
{

// What makes a picture upright, done to the source in this order: mirrored
// (columns and/or rows reversed), then transposed.
struct Moves {
    bool mirrorColumns = false;
    bool mirrorRows = false;
    bool transpose = false;
};

// By EXIF orientation; 0 is unused. Rotating 90° clockwise (6) is reversing
// the rows and transposing, counter-clockwise (8) reversing the columns.
inline constexpr Moves kMovesForOrientation[9] = {
    {},
    {},
    {true, false, false}, // mirror left to right
    {true, true, false},  // rotate 180°
    {false, true, false}, // mirror top to bottom
    {false, false, true}, // transpose
    {false, true, true},  // rotate 90° clockwise
    {true, true, true},   // transverse
    {true, false, true},  // rotate 90° counter-clockwise
};

// Blocks a component stores across and down, padding included.
JDIMENSION storedWide(const jpeg_component_info& component);
JDIMENSION storedHigh(const jpeg_component_info& component);

// Whether `moves` can be done to the source exactly: every edge that moves
// is made of whole MCUs.
bool movesExactly(const jpeg_decompress_struct& source, const Moves& moves);

// Block arrays of the turned picture, in the turned layout. Requested before
// the coefficients are read, so that libjpeg places them in memory with the
// source's and a lack of memory shows before any work is done.
void requestTurned(jpeg_decompress_struct* source, const Moves& moves, jvirt_barray_ptr* turned);

// Fills `turned` from `stored`. The turned arrays are written from the top
// down, the only order libjpeg accepts for arrays not zeroed first.
void moveBlocks(jpeg_decompress_struct* source, jvirt_barray_ptr* stored, jvirt_barray_ptr* turned,
                const Moves& moves);

// The picture's frame turned with its blocks: sizes, sampling and the
// quantization tables, whose steps belong to frequencies that trade places.
void transposeFrame(jpeg_compress_struct* target);

} // namespace kalvio::engine
