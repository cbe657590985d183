// SPDX-License-Identifier: GPL-3.0-or-later
// For tests: the APPn marker segments at the start of a JPEG file, read
// without any JPEG library.
#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kalvio::test
{

struct JpegSegment {
    uint8_t marker;      // 0xE0 for APP0, ...
    size_t offset;       // of its 0xFF
    std::string payload; // after the length field
};

// The segments between SOI and the first one that is not APPn.
inline std::vector<JpegSegment> appSegments(const std::string& jpeg)
{
    std::vector<JpegSegment> segments;
    size_t at = 2;
    while (at + 4 <= jpeg.size() && uint8_t(jpeg[at]) == 0xFF &&
           (uint8_t(jpeg[at + 1]) & 0xF0) == 0xE0) {
        const size_t length = (size_t(uint8_t(jpeg[at + 2])) << 8) | uint8_t(jpeg[at + 3]);
        EXPECT_GE(length, 2u);
        EXPECT_LE(at + 2 + length, jpeg.size());
        segments.push_back({uint8_t(jpeg[at + 1]), at, jpeg.substr(at + 4, length - 2)});
        at += 2 + length;
    }
    return segments;
}

inline bool hasSegment(const std::string& jpeg, uint8_t marker)
{
    for (const JpegSegment& s : appSegments(jpeg)) {
        if (s.marker == marker) {
            return true;
        }
    }
    return false;
}

// The file with its APP1 and APP2 segments cut out.
inline std::string withoutApp1AndApp2(const std::string& jpeg)
{
    std::string rest = jpeg;
    const std::vector<JpegSegment> segments = appSegments(jpeg);
    for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
        if (it->marker == 0xE1 || it->marker == 0xE2) {
            rest.erase(it->offset, 4 + it->payload.size());
        }
    }
    return rest;
}

} // namespace kalvio::test
