# SPDX-License-Identifier: GPL-3.0-or-later
# Our own targets build with every warning; third-party headers come in as
# system includes and stay quiet. Warnings become errors where we choose it
# (CMAKE_COMPILE_WARNING_AS_ERROR=ON: the Makefile's builds and CI), not for
# every builder of these files: a newer compiler's new warning must not stop a
# distribution's package build.
function(kalvio_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
                                           -Wno-error=deprecated-declarations)
endfunction()

# Folder of the real camera and phone photos used by tests and benchmarks.
set(KALVIO_PHOTOS_DIR "${CMAKE_SOURCE_DIR}/tests/photos" CACHE PATH
    "Folder of real camera and phone photos for tests and benchmarks")
