// SPDX-License-Identifier: GPL-3.0-or-later
// For tests: EXIF written into a copy of a photo with exiv2, and read back from
// an output. Programs that include this link exiv2lib.
#pragma once

#include "support/TestPhotos.h"

#include <QImage>
#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kalvio::test
{

using ExifValues = std::vector<std::pair<std::string, std::string>>;

// A picture with detail in every block, to be saved and given EXIF.
inline QImage detailedPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (y * 53) % 256));
        }
    }
    return picture;
}

// Sets each key ("Exif.Image.Model", or an "Xmp." or "Iptc." key) to its
// value, given as exiv2 reads the tag's type from text ("6", "51/1 15/1 0/1"),
// in the file at `path`.
inline void writeExif(const std::string& path, const ExifValues& values)
{
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    for (const auto& [key, text] : values) {
        if (key.compare(0, 4, "Xmp.") == 0) {
            image->xmpData()[key].setValue(text);
        } else if (key.compare(0, 5, "Iptc.") == 0) {
            image->iptcData()[key].setValue(text);
        } else {
            image->exifData()[key].setValue(text);
        }
    }
    image->writeMetadata();
}

// A copy of the shared photo `photoName` in `dir` under `name`, with `values`
// written into it (see writeExif).
inline std::string taggedCopy(const TempDir& dir, const std::string& photoName,
                              const std::string& name, const ExifValues& values)
{
    const std::string path = dir.file(name);
    std::filesystem::copy_file(photo(photoName), path);
    writeExif(path, values);
    return path;
}

// Every EXIF entry of the file as key -> exiv2's text of the value.
inline std::map<std::string, std::string> readExif(const std::string& path)
{
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    std::map<std::string, std::string> entries;
    for (const Exiv2::Exifdatum& datum : image->exifData()) {
        entries[datum.key()] = datum.toString();
    }
    return entries;
}

// Every EXIF, XMP and IPTC entry of the file as key -> exiv2's text.
inline std::map<std::string, std::string> readAllMetadata(const std::string& path)
{
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    std::map<std::string, std::string> entries;
    const auto add = [&entries](const auto& data) {
        for (const auto& datum : data) {
            entries[datum.key()] = datum.toString();
        }
    };
    add(image->exifData());
    add(image->xmpData());
    add(image->iptcData());
    return entries;
}

// The entries whose key starts with `prefix` ("Exif.GPSInfo.").
inline std::map<std::string, std::string> withPrefix(const std::map<std::string, std::string>& all,
                                                     const std::string& prefix)
{
    std::map<std::string, std::string> some;
    for (const auto& [key, value] : all) {
        if (key.compare(0, prefix.size(), prefix) == 0) {
            some[key] = value;
        }
    }
    return some;
}

} // namespace kalvio::test
