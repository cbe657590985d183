// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's file-to-file entry on a file of any content: an output path or
// an error, and never a file left behind that is not a whole JPEG.
#include "FuzzInput.h"
#include "engine/FileOptimizer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace kalvio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = kalvio::fuzz::writeInput(data, size);
    const std::string out = kalvio::fuzz::workFolder();
    const engine::Result<std::string> result = engine::optimizeImageFile({path, out}, 75);
    if (result) {
        // A written file must be a JPEG from its first bytes to its last.
        FILE* file = std::fopen(result->c_str(), "rb");
        if (file == nullptr) {
            std::abort();
        }
        unsigned char head[2] = {};
        const bool soi = std::fread(head, 1, 2, file) == 2 && head[0] == 0xFF && head[1] == 0xD8;
        std::fseek(file, -2, SEEK_END);
        unsigned char tail[2] = {};
        const bool eoi = std::fread(tail, 1, 2, file) == 2 && tail[0] == 0xFF && tail[1] == 0xD9;
        std::fclose(file);
        if (!soi || !eoi) {
            std::abort();
        }
        std::remove(result->c_str());
    }
    return 0;
}
