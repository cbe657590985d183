// SPDX-License-Identifier: GPL-3.0-or-later
// The per-block work of the filter on one 8x8 block of one channel, in two
// implementations: a vectorised exact-math separable DCT-II, and the OpenCV
// reference. Both are pure functions of the block; nothing is allocated per block.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kalvio::engine::filter
{

// Divides, in place, every coefficient by the matching entry of the chosen table,
// or leaves the block as it is when the block gets no table.
using ChooseAndDivide = void (*)(float* coefficients, int channel);

// Filters the 8x8 block whose top-left sample is `pixel`, one sample every
// `pixelStep` bytes along a row and `rowStep` bytes between rows.
using BlockKernel = void (*)(uint8_t* pixel, ptrdiff_t pixelStep, ptrdiff_t rowStep, int channel,
                             ChooseAndDivide divide);

// The fastest kernel this processor runs (AVX2 with FMA, else portable code).
BlockKernel fastBlockKernel();

// The orthonormal 8x8 DCT-II basis, row k = frequency k, built in double precision.
const float* dctBasis();

} // namespace kalvio::engine::filter
