# SPDX-License-Identifier: GPL-3.0-or-later
# Warnings are errors in our own targets only; third-party headers come in as
# system includes and stay quiet.
function(kalvio_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
                                           -Wno-error=deprecated-declarations)
endfunction()

# Folder of the shared real-world photos used by tests and benchmarks.
set(KALVIO_PHOTOS_DIR "${CMAKE_SOURCE_DIR}/../shared/photos" CACHE PATH
    "Folder of real camera and phone photos for tests and benchmarks")
