// SPDX-License-Identifier: GPL-3.0-or-later
// What every use of libjpeg here shares: its errors end in a longjmp back to
// the caller's setjmp instead of ending the process, its warnings are not printed, and
// the buffers it fills end up in a vector.
//
// Between setjmp and any longjmp only plain C objects may live, so that no
// destructor is skipped: C++ objects are made before setjmp.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <jerror.h>
#include <jpeglib.h>
#include <new>
#include <vector>

namespace kalvio::engine::libjpeg
{

struct Errors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] inline void jumpBack(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<Errors*>(info->err)->jump, 1);
}

inline void keepQuiet(j_common_ptr, int) {}

// Counts warnings (corrupt data libjpeg got past) without printing them.
inline void countWarnings(j_common_ptr info, int level)
{
    if (level < 0) {
        ++info->err->num_warnings;
    }
}

// Makes `errors` the error manager of a libjpeg object.
inline jpeg_error_mgr* install(Errors& errors)
{
    jpeg_error_mgr* manager = jpeg_std_error(&errors.base);
    errors.base.error_exit = jumpBack;
    errors.base.emit_message = keepQuiet;
    return manager;
}

// Where an encoder writes in memory: a malloc'ed buffer that grows, owned by
// whoever holds the sink. (jpeg_mem_dest frees its first buffer when it grows
// but leaves the caller's pointer on it until the end, so a failure after
// growing would free that one twice and lose the other.) Plain C, so it may
// be made before a setjmp and freed after the jump.
struct MemorySink {
    jpeg_destination_mgr base; // first: libjpeg reaches the sink through it
    unsigned char* buffer;
    size_t capacity;
    size_t used;
};

// Ends an encoding: error_exit jumps back to where it began.
inline void outOfMemory(j_compress_ptr info)
{
    info->err->msg_code = JERR_OUT_OF_MEMORY;
    (*info->err->error_exit)(reinterpret_cast<j_common_ptr>(info));
}

inline void startSink(j_compress_ptr info)
{
    auto* sink = reinterpret_cast<MemorySink*>(info->dest);
    if (sink->buffer == nullptr) {
        sink->buffer = static_cast<unsigned char*>(std::malloc(sink->capacity));
        if (sink->buffer == nullptr) {
            outOfMemory(info);
            return;
        }
    }
    sink->base.next_output_byte = sink->buffer;
    sink->base.free_in_buffer = sink->capacity;
}

inline boolean growSink(j_compress_ptr info)
{
    auto* sink = reinterpret_cast<MemorySink*>(info->dest);
    const size_t capacity = sink->capacity * 2;
    if (capacity < sink->capacity) {
        outOfMemory(info);
        return FALSE;
    }
    auto* grown = static_cast<unsigned char*>(std::realloc(sink->buffer, capacity));
    if (grown == nullptr) {
        outOfMemory(info); // the old buffer is still the sink's, freed with it
        return FALSE;
    }
    sink->buffer = grown;
    sink->base.next_output_byte = grown + sink->capacity;
    sink->base.free_in_buffer = capacity - sink->capacity;
    sink->capacity = capacity;
    return TRUE;
}

inline void endSink(j_compress_ptr info)
{
    auto* sink = reinterpret_cast<MemorySink*>(info->dest);
    sink->used = sink->capacity - sink->base.free_in_buffer;
}

// Readies `sink` (empty, starting at `capacity` bytes) to be an encoder's
// destination, as info->dest = &sink.base.
inline MemorySink emptySink(size_t capacity = 65536)
{
    MemorySink sink{};
    sink.base.init_destination = startSink;
    sink.base.empty_output_buffer = growSink;
    sink.base.term_destination = endSink;
    sink.capacity = capacity;
    return sink;
}

// Moves what `sink` holds into `bytes` and frees its buffer; false, with
// `bytes` empty, when encoding failed or memory ran out.
inline bool takeSink(bool encoded, MemorySink& sink, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (encoded && sink.buffer != nullptr) {
        try {
            bytes.assign(sink.buffer, sink.buffer + sink.used);
        } catch (const std::bad_alloc&) {
            bytes.clear();
        }
    }
    std::free(sink.buffer);
    sink.buffer = nullptr;
    return encoded && !bytes.empty();
}

} // namespace kalvio::engine::libjpeg
