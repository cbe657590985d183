// SPDX-License-Identifier: GPL-3.0-or-later
// Large photos need buffers of tens of megabytes per step. glibc maps each
// such buffer afresh and unmaps it when freed, so every photo pays the
// kernel's page faults again, which on some machines costs more than decoding.
// Call once at the start of a program that processes many photos.
#pragma once

namespace kalvio
{

void tuneAllocatorForLargeImages();
// Gives the pages of freed buffers back to the system: for a program that
// stays open with nothing to do once its photos are done.
void returnFreedMemory();

} // namespace kalvio
