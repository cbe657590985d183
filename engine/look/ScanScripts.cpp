// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/look/ScanScripts.h"

#include "engine/LibjpegGlue.h"

#include <array>
#include <span>

namespace kalvio::engine::look
{
namespace
{

// Averages of luma and of colour apart; then luma's first frequencies and
// the rest, colour whole; no successive approximation.
constexpr jpeg_scan_info kColourLow8[] = {{1, {0}, 0, 0, 0, 0},  {2, {1, 2}, 0, 0, 0, 0},
                                          {1, {0}, 1, 8, 0, 0},  {1, {0}, 9, 63, 0, 0},
                                          {1, {1}, 1, 63, 0, 0}, {1, {2}, 1, 63, 0, 0}};
// The same with luma's first two frequencies alone.
constexpr jpeg_scan_info kColourLow2[] = {{1, {0}, 0, 0, 0, 0},  {2, {1, 2}, 0, 0, 0, 0},
                                          {1, {0}, 1, 2, 0, 0},  {1, {0}, 3, 63, 0, 0},
                                          {1, {1}, 1, 63, 0, 0}, {1, {2}, 1, 63, 0, 0}};
// Luma's detail in two passes of precision, colour whole.
constexpr jpeg_scan_info kColourRefined[] = {{3, {0, 1, 2}, 0, 0, 0, 0}, {1, {0}, 1, 8, 0, 1},
                                             {1, {0}, 9, 63, 0, 1},      {1, {0}, 1, 63, 1, 0},
                                             {1, {1}, 1, 63, 0, 0},      {1, {2}, 1, 63, 0, 0}};

// Luma's first two frequencies alone, and its detail in two passes.
constexpr jpeg_scan_info kColourLow2Refined[] = {
    {1, {0}, 0, 0, 0, 0},  {2, {1, 2}, 0, 0, 0, 0}, {1, {0}, 1, 2, 0, 1}, {1, {0}, 3, 63, 0, 1},
    {1, {0}, 1, 63, 1, 0}, {1, {1}, 1, 63, 0, 0},   {1, {2}, 1, 63, 0, 0}};

constexpr jpeg_scan_info kGreyLow8[] = {
    {1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 8, 0, 0}, {1, {0}, 9, 63, 0, 0}};
constexpr jpeg_scan_info kGreyLow2[] = {
    {1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 2, 0, 0}, {1, {0}, 3, 63, 0, 0}};
constexpr jpeg_scan_info kGreyRefined[] = {
    {1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 8, 0, 1}, {1, {0}, 9, 63, 0, 1}, {1, {0}, 1, 63, 1, 0}};
constexpr jpeg_scan_info kGreyLow2Refined[] = {
    {1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 2, 0, 1}, {1, {0}, 3, 63, 0, 1}, {1, {0}, 1, 63, 1, 0}};

constexpr std::array<std::span<const jpeg_scan_info>, kScanScripts - 1> kColourScripts = {
    kColourLow8, kColourLow2, kColourRefined, kColourLow2Refined};
constexpr std::array<std::span<const jpeg_scan_info>, kScanScripts - 1> kGreyScripts = {
    kGreyLow8, kGreyLow2, kGreyRefined, kGreyLow2Refined};

} // namespace

void useScanScript(j_compress_ptr info, int script)
{
    if (script <= 0 || script >= kScanScripts ||
        (info->num_components != 1 && info->num_components != 3)) {
        jpeg_simple_progression(info);
        return;
    }
    const std::span<const jpeg_scan_info> scans =
        (info->num_components == 1 ? kGreyScripts : kColourScripts)[size_t(script - 1)];
    info->scan_info = scans.data();
    info->num_scans = int(scans.size());
}

namespace
{

// The caller frees what `sink` holds, whether this succeeds or not.
bool rewriteToBuffer(const std::vector<uint8_t>& jpeg, int script, libjpeg::MemorySink* sink)
{
    jpeg_decompress_struct source;
    jpeg_compress_struct destination;
    libjpeg::Errors errors; // one manager for both: a failure of either ends both
    source.err = libjpeg::install(errors);
    destination.err = source.err;
    // Destroying an object that was never created does nothing.
    source.mem = nullptr;
    destination.mem = nullptr;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_compress(&destination);
        jpeg_destroy_decompress(&source);
        return false;
    }
    jpeg_create_decompress(&source);
    jpeg_create_compress(&destination);
    jpeg_mem_src(&source, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&source, TRUE);
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&source);
    destination.dest = &sink->base;
    jpeg_copy_critical_parameters(&source, &destination);
    useScanScript(&destination, script);
    destination.optimize_coding = TRUE;
    jpeg_write_coefficients(&destination, coefficients);
    jpeg_finish_compress(&destination);
    jpeg_destroy_compress(&destination);
    jpeg_finish_decompress(&source);
    jpeg_destroy_decompress(&source);
    return true;
}

} // namespace

bool rewriteWithScans(const std::vector<uint8_t>& jpeg, int script, std::vector<uint8_t>& out)
{
    out.clear();
    if (jpeg.empty()) {
        return false;
    }
    libjpeg::MemorySink sink = libjpeg::emptySink(jpeg.size() + 65536);
    const bool ok = rewriteToBuffer(jpeg, script, &sink);
    return libjpeg::takeSink(ok, sink, out);
}

int smallestScanScript(const std::vector<uint8_t>& jpeg, std::vector<uint8_t>& smallest)
{
    smallest = jpeg;
    int best = 0;
    std::vector<uint8_t> candidate;
    for (int script = 1; script < kScanScripts; ++script) {
        if (rewriteWithScans(jpeg, script, candidate) && candidate.size() < smallest.size()) {
            smallest.swap(candidate);
            best = script;
        }
    }
    return best;
}

} // namespace kalvio::engine::look
