// SPDX-License-Identifier: GPL-3.0-or-later
// Opens, reads the properties of and decodes a file of any content, then
// converts and turns it the way the renderer does. Whatever the bytes, the
// answer must be a picture or an error text.
#include "FuzzInput.h"
#include "imageio/ColorConverter.h"
#include "imageio/ImageSource.h"

#include <QCoreApplication>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <utility>

using namespace kalvio;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // QImageReader finds its format plugins (WebP) through the application.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path path = kalvio::fuzz::writeInput(data, size);
    QString error;
    const std::unique_ptr<kalvio::ImageSource> source = kalvio::ImageSource::open(path, &error);
    if (!source) {
        return 0;
    }
    (void)source->properties();
    (void)source->exifBlock(true);
    kalvio::DecodedImage image;
    if (source->decode(image, &error)) {
        QString convertError;
        (void)kalvio::ColorConverter::toSrgb(std::move(image), &convertError);
    }
    return 0;
}
