// SPDX-License-Identifier: GPL-3.0-or-later
// Opening and decoding the shared photos in the image source and colour tests.
#pragma once

#include "imageio/ColorConverter.h"
#include "imageio/DecodedImage.h"
#include "imageio/ImageSource.h"
#include "support/TestPhotos.h"

#include <QColorSpace>
#include <gtest/gtest.h>

namespace kalvio::test
{

inline QString photoPath(const std::string& name)
{
    return QString::fromStdString(photo(name));
}

inline std::unique_ptr<ImageSource> openPhoto(const std::string& name)
{
    QString error;
    auto source = ImageSource::open(photoPath(name).toStdString(), &error);
    EXPECT_NE(source, nullptr) << name << ": " << error.toStdString();
    return source;
}

inline DecodedImage decodePhoto(const std::string& name)
{
    DecodedImage decoded;
    auto source = openPhoto(name);
    if (source) {
        QString error;
        EXPECT_TRUE(source->decode(decoded, &error)) << name << ": " << error.toStdString();
    }
    return decoded;
}

// The file at `path` (not a shared photo) decoded as stored, in Format_RGB32,
// after checking that its header gives `size`; null when it fails (said).
inline QImage decodeFileRgb(const std::string& path, const QSize& size)
{
    QString error;
    auto source = ImageSource::open(path, &error);
    EXPECT_NE(source, nullptr) << error.toStdString();
    DecodedImage decoded;
    if (!source || !source->decode(decoded, &error)) {
        ADD_FAILURE() << path << ": " << error.toStdString();
        return {};
    }
    EXPECT_EQ(source->pixelSize(), size);
    return decoded.image.convertToFormat(QImage::Format_RGB32);
}

inline QVariantMap group(const QVariantMap& properties, const char* name)
{
    return properties.value(QString::fromLatin1(name)).toMap();
}

// `decoded` converted to sRGB; the conversion must succeed.
inline QImage convert(const DecodedImage& decoded)
{
    QString error;
    const QImage out = ColorConverter::toSrgb(decoded, &error);
    EXPECT_FALSE(out.isNull()) << error.toStdString();
    EXPECT_EQ(out.colorSpace(), QColorSpace(QColorSpace::SRgb));
    return out;
}

} // namespace kalvio::test
