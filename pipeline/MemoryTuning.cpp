// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/MemoryTuning.h"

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
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
#endif
}

} // namespace kalvio
