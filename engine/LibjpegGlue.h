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

// Moves a buffer of jpeg_mem_dest into `bytes` and frees it; false, with
// `bytes` empty, when encoding failed or memory ran out.
inline bool takeBuffer(bool encoded, unsigned char* out, unsigned long size,
                       std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (encoded && out != nullptr) {
        try {
            bytes.assign(out, out + size);
        } catch (const std::bad_alloc&) {
            bytes.clear();
        }
    }
    std::free(out);
    return encoded && !bytes.empty();
}

} // namespace kalvio::engine::libjpeg
