// SPDX-License-Identifier: GPL-3.0-or-later
// The look encoder's quantization tables: the standard's, reshaped for
// butteraugli and scaled by the strength searched for.
#include "engine/look/Quantization.h"

namespace kalvio::engine::look
{
namespace
{

// The example tables of the JPEG standard (Annex K), row-major, the ones
// libjpeg scales by quality (strength 1 of these is its quality 50).
constexpr std::array<uint16_t, 64> kLumaTable = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<uint16_t, 64> kChromaTable = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The standard's tables are made for the eye at the quality they were
// measured at; butteraugli at the looks searched for here wants them flatter
// (fine detail quantized relatively finer), the average of each block finer
// and the lowest frequencies around it coarser, against smooth-area banding.
// Fine blue-yellow colour differences count for less than red-green ones, so
// each colour plane has its own table; but the average blue-yellow of a block
// stays as fine as the red-green one, or smooth skies band. Each measured with
// the quality instrument on the shared camera photos: together about 8 % fewer
// bytes at equal look than the standard's tables.
constexpr double kTableFlattening = 0.75;
constexpr double kDcFactor = 0.7;
constexpr double kLowFrequencyFactor = 1.3;
constexpr double kBlueFactor = 1.6;
constexpr double kRedFactor = 0.9;

std::array<uint16_t, 64> scaledTable(const std::array<uint16_t, 64>& base, double strength,
                                     double acFactor = 1.0)
{
    std::array<uint16_t, 64> out{};
    for (size_t i = 0; i < 64; ++i) {
        const size_t frequency = i % 8 + i / 8; // horizontal plus vertical
        const double factor = frequency == 0   ? kDcFactor
                              : frequency <= 2 ? kLowFrequencyFactor * acFactor
                                               : acFactor;
        const double shaped = 16.0 * std::pow(base[i] / 16.0, kTableFlattening) * factor;
        out[i] = uint16_t(std::clamp(std::lround(shaped * strength), 1L, 255L));
    }
    return out;
}

} // namespace

std::array<std::array<uint16_t, 64>, 3> tablesFor(double strength)
{
    return {scaledTable(kLumaTable, strength), scaledTable(kChromaTable, strength, kBlueFactor),
            scaledTable(kChromaTable, strength, kRedFactor)};
}

std::array<float, 64> reciprocalsOf(const std::array<uint16_t, 64>& table)
{
    std::array<float, 64> out{};
    for (size_t i = 0; i < 64; ++i) {
        out[i] = 1.0f / float(table[i]);
    }
    return out;
}

} // namespace kalvio::engine::look
