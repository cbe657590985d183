// SPDX-License-Identifier: GPL-3.0-or-later
// HEIC/HEIF through libheif: the primary image, 8-bit RGB(A). libheif applies
// the file's own rotation and mirroring boxes, so the pixels come out upright
// and the header reports orientation 1. Used by ImageSource on its caller's
// thread.
#pragma once

#include "imageio/ImageDecoder.h"

#include <memory>

namespace kalvio
{

class HeifDecoder : public ImageDecoder
{
public:
    explicit HeifDecoder(const QString& path);
    ~HeifDecoder() override;

    bool readHeader(ImageHeader& header, QString* error) override;
    bool decode(DecodedImage& out, QString* error) override;

private:
    bool openPrimary(QString* error);
    QByteArray iccProfile() const;

    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

} // namespace kalvio
