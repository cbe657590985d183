// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/MemoryTuning.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kalvio
{

void tuneAllocatorForLargeImages()
{
#if defined(__GLIBC__)
    // Keep freed photo buffers in the heap for the next photo instead of
    // returning them to the kernel at once; memory above 512 MB that stays
    // unused is still given back.
    // One heap for every thread: the batch hands each photo's buffers from
    // the thread that decodes it to those that filter and encode it, and with
    // a heap per thread each one kept its own freed photos (650 MB over a
    // batch of 22 MP photos, 420 MB with one, and no slower).
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    // The look search's scorer allocates and frees tens of megabytes per
    // probe on its own threads; growing the heaps in large steps spares the
    // kernel handing out and taking back the same pages again and again
    // (a third of the search's time on a 24 MP photo). Pages not touched
    // cost no memory.
    mallopt(M_TOP_PAD, 256 * 1024 * 1024);
#endif
}

void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace kalvio
