// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/LosslessJpeg.h"

#include "engine/JpegBlockMoves.h"
#include "engine/LibjpegGlue.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jerror.h>
#include <memory>
#include <utility>

namespace kalvio::engine
{
namespace
{

constexpr const char* kUnreadable = "Error: Corrupt or unsupported Image format!";
constexpr const char* kNotEncoded = "Error: the lossless copy could not be encoded!";

// Each scan of a progressive JPEG is a pass over the whole picture and the
// format allows thousands of them in a small file: minutes of work for
// nothing. Encoders write a handful, optimizing ones a few dozen.
constexpr int kMaxSourceScans = 500;

// The coefficients are held in memory whole, 128 bytes a block, and twice
// when the picture is turned: enough for the largest picture taken with four
// components at full resolution, turned. Only files with more components, or
// sampling no camera writes, need more.
constexpr uint64_t kMaxCoefficientBytes = uint64_t(kMaxLosslessPixels) * 4 * 2 * 2;

// The source's ICC profile, chunk by chunk in the source's order: without it
// the coefficients' colours mean something else.
void copyColourProfile(const jpeg_decompress_struct* source, jpeg_compress_struct* target)
{
    static constexpr char kIccTag[] = "ICC_PROFILE"; // with its closing zero, 12 bytes
    for (jpeg_saved_marker_ptr m = source->marker_list; m != nullptr; m = m->next) {
        if (m->marker == JPEG_APP0 + 2 && m->data_length > sizeof kIccTag &&
            std::memcmp(m->data, kIccTag, sizeof kIccTag) == 0) {
            jpeg_write_marker(target, JPEG_APP0 + 2, m->data, m->data_length);
        }
    }
}

struct Messages {
    libjpeg::Errors errors; // first: libjpeg's callbacks reach it through err
    int warnings;
    char firstWarning[JMSG_LENGTH_MAX];
    char reason[JMSG_LENGTH_MAX]; // why the work stopped
};

Messages& messagesOf(j_common_ptr info)
{
    return *reinterpret_cast<Messages*>(info->err);
}

// A warning means damage libjpeg got past: its data were guessed.
void noteWarning(j_common_ptr info, int level)
{
    if (level >= 0) {
        return; // trace messages
    }
    Messages& messages = messagesOf(info);
    if (messages.warnings++ == 0) {
        (*info->err->format_message)(info, messages.firstWarning);
    }
}

[[noreturn]] void stop(j_common_ptr info, const char* reason)
{
    Messages& messages = messagesOf(info);
    std::snprintf(messages.reason, sizeof messages.reason, "%s", reason);
    std::longjmp(messages.errors.jump, 1);
}

void limitScans(j_common_ptr info)
{
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxSourceScans) {
        char reason[JMSG_LENGTH_MAX];
        std::snprintf(reason, sizeof reason,
                      "it has more than %d progressive scans, far more than an encoder writes",
                      kMaxSourceScans);
        stop(info, reason);
    }
}

// Where a trial encoding goes: only its length is kept.
struct Counter {
    jpeg_destination_mgr base; // first: libjpeg reaches the counter through it
    size_t counted;
    JOCTET buffer[4096];
};

void startCounter(j_compress_ptr info)
{
    auto* counter = reinterpret_cast<Counter*>(info->dest);
    counter->counted = 0;
    counter->base.next_output_byte = counter->buffer;
    counter->base.free_in_buffer = sizeof counter->buffer;
}

boolean emptyCounter(j_compress_ptr info)
{
    auto* counter = reinterpret_cast<Counter*>(info->dest);
    counter->counted += sizeof counter->buffer;
    counter->base.next_output_byte = counter->buffer;
    counter->base.free_in_buffer = sizeof counter->buffer;
    return TRUE;
}

void endCounter(j_compress_ptr info)
{
    auto* counter = reinterpret_cast<Counter*>(info->dest);
    counter->counted += sizeof counter->buffer - counter->base.free_in_buffer;
}

// libjpeg's standard progressive script sends the DC coefficients in two
// steps: all but their last bit, then that bit uncoded, a bit a block. Sent
// whole in one scan they took fewer bytes on every photo we measured (up to
// 4% of the file, most with colour at full resolution), but by no rule, so
// both are measured.
enum class DcScans { InTwoSteps, Whole };

// Most scans libjpeg's standard script has: six for each component.
constexpr int kMaxScriptScans = 6 * MAX_COMPONENTS;

// libjpeg's standard script for `target`, with its DC scans as asked, and
// without its AC scans when `dcOnly`. Into `scans`; the number of scans.
int scriptOf(jpeg_compress_struct* target, DcScans dc, bool dcOnly, jpeg_scan_info* scans)
{
    jpeg_simple_progression(target);
    int count = 0;
    for (int i = 0; i < target->num_scans && count < kMaxScriptScans; ++i) {
        jpeg_scan_info scan = target->scan_info[i];
        const bool isDc = scan.Ss == 0;
        if ((dcOnly && !isDc) || (isDc && dc == DcScans::Whole && scan.Ah != 0)) {
            continue;
        }
        if (isDc && dc == DcScans::Whole) {
            scan.Al = 0;
        }
        scans[count++] = scan;
    }
    return count;
}

// Everything libjpeg touches between setjmp and a longjmp: plain C objects,
// kept out of the frame that calls setjmp.
struct Job {
    const uint8_t* data;
    size_t size;
    int orientation;

    jpeg_decompress_struct source;
    jpeg_compress_struct target;
    Messages messages;
    jpeg_progress_mgr progress;
    libjpeg::MemorySink sink;
    Counter counter;
    jvirt_barray_ptr turned[MAX_COMPONENTS];
    jpeg_scan_info scans[kMaxScriptScans];

    bool writing; // the failure, if any, came while encoding
    bool upright;
    JDIMENSION width;
    JDIMENSION height;
};

// Writes `coefficients` as a progressive JPEG to `destination`; with the
// colour profile unless it is a trial of `dcOnly` scans.
void encode(Job* job, jvirt_barray_ptr* coefficients, const Moves* moves, DcScans dc, bool dcOnly,
            jpeg_destination_mgr* destination)
{
    jpeg_decompress_struct* source = &job->source;
    jpeg_compress_struct* target = &job->target;
    jpeg_create_compress(target);
    target->dest = destination;
    // Sampling, quantization tables, component ids, and the colour space
    // with the JFIF or Adobe marker it needs.
    jpeg_copy_critical_parameters(source, target);
    // Four components with no Adobe marker are read as plain CMYK; adding
    // one would have some readers take them as inverted CMYK.
    if (source->num_components == 4 && !source->saw_Adobe_marker) {
        target->write_Adobe_marker = FALSE;
    }
    if (moves != nullptr && moves->transpose) {
        transposeFrame(target);
    }
    target->num_scans = scriptOf(target, dc, dcOnly, job->scans);
    target->scan_info = job->scans;
    target->optimize_coding = TRUE;
    jpeg_write_coefficients(target, coefficients);
    if (!dcOnly) {
        copyColourProfile(source, target);
    }
    jpeg_finish_compress(target);
    job->width = target->image_width;
    job->height = target->image_height;
    jpeg_destroy_compress(target);
}

bool transcode(Job* job)
{
    jpeg_decompress_struct* source = &job->source;
    jpeg_compress_struct* target = &job->target;
    auto* sourceCommon = reinterpret_cast<j_common_ptr>(source);
    source->err = libjpeg::install(job->messages.errors);
    target->err = source->err;
    job->messages.errors.base.emit_message = noteWarning;
    if (setjmp(job->messages.errors.jump) != 0) {
        if (job->messages.reason[0] == '\0') {
            (*source->err->format_message)(sourceCommon, job->messages.reason);
        }
        jpeg_destroy_compress(target);
        jpeg_destroy_decompress(source);
        return false;
    }
    jpeg_create_decompress(source);
    job->progress.progress_monitor = limitScans;
    source->progress = &job->progress;
    job->counter.base.init_destination = startCounter;
    job->counter.base.empty_output_buffer = emptyCounter;
    job->counter.base.term_destination = endCounter;
    jpeg_mem_src(source, job->data, static_cast<unsigned long>(job->size));
    jpeg_save_markers(source, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(source, TRUE);

    if (int64_t(source->image_width) * source->image_height > kMaxLosslessPixels) {
        char reason[JMSG_LENGTH_MAX];
        std::snprintf(reason, sizeof reason, "it has %u x %u pixels, more than %lld million",
                      source->image_width, source->image_height,
                      static_cast<long long>(kMaxLosslessPixels / 1'000'000));
        stop(sourceCommon, reason);
    }
    const Moves* moves = nullptr;
    job->upright = job->orientation == 1;
    if (job->orientation >= 2 && job->orientation <= 8 &&
        movesExactly(*source, kMovesForOrientation[job->orientation])) {
        moves = &kMovesForOrientation[job->orientation];
        job->upright = true;
    }
    uint64_t blocks = 0;
    for (int c = 0; c < source->num_components; ++c) {
        blocks += uint64_t(storedWide(source->comp_info[c])) * storedHigh(source->comp_info[c]);
    }
    if (blocks * sizeof(JBLOCK) * (moves != nullptr ? 2 : 1) > kMaxCoefficientBytes) {
        stop(sourceCommon, "its coefficients would take more memory than the largest photo's");
    }
    if (moves != nullptr) {
        requestTurned(source, *moves, job->turned);
    }
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(source);
    if (job->messages.warnings > 0) {
        stop(sourceCommon, job->messages.firstWarning);
    }
    if (moves != nullptr) {
        moveBlocks(source, coefficients, job->turned, *moves);
        coefficients = job->turned;
    }

    job->writing = true;
    // Which way the DC coefficients cost fewer bytes shows from their scans
    // alone: the AC scans are the same either way.
    encode(job, coefficients, moves, DcScans::InTwoSteps, true, &job->counter.base);
    const size_t inTwoSteps = job->counter.counted;
    encode(job, coefficients, moves, DcScans::Whole, true, &job->counter.base);
    const DcScans dc = job->counter.counted <= inTwoSteps ? DcScans::Whole : DcScans::InTwoSteps;
    // Most often the result is a little smaller than the source.
    job->sink = libjpeg::emptySink(job->size + 65536);
    encode(job, coefficients, moves, dc, false, &job->sink.base);
    jpeg_destroy_decompress(source);
    return true;
}

} // namespace

Result<LosslessJpeg> transcodeLossless(const uint8_t* data, size_t size, int orientation)
{
    if (data == nullptr || size == 0) {
        return Error{Error::Code::Unreadable, kUnreadable, "the file is empty"};
    }
    std::unique_ptr<Job> job;
    try {
        job = std::make_unique<Job>(); // zeroed, as libjpeg wants its structs
    } catch (const std::bad_alloc&) {
        return Error{Error::Code::Unreadable, kUnreadable, "out of memory"};
    }
    job->data = data;
    job->size = size;
    job->orientation = orientation;
    const bool ok = transcode(job.get());
    const std::unique_ptr<unsigned char, decltype(&std::free)> buffer(job->sink.buffer, std::free);
    if (!ok) {
        return Error{job->writing ? Error::Code::NotWritten : Error::Code::Unreadable,
                     job->writing ? kNotEncoded : kUnreadable, job->messages.reason};
    }
    LosslessJpeg out;
    try {
        out.bytes.assign(buffer.get(), buffer.get() + job->sink.used);
    } catch (const std::bad_alloc&) {
        return Error{Error::Code::NotWritten, kNotEncoded, "out of memory"};
    }
    out.width = int(job->width);
    out.height = int(job->height);
    out.upright = job->upright;
    return out;
}

} // namespace kalvio::engine
