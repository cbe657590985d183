// SPDX-License-Identifier: GPL-3.0-or-later
// The icons (":/icons/...") are compiled into the kalvio_app static library,
// whose resource registration the linker drops unless a program asks for it:
// call this once, after the QApplication exists, in the program and in tests.
#pragma once

namespace kalvio
{

void initResources();

} // namespace kalvio
