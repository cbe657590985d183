// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/QtImageDecoder.h"

#include <QColorSpace>
#include <QFile>

namespace kalvio
{

namespace
{

// A whole PNG file ends with its IEND chunk: length 0, "IEND", fixed CRC.
bool endsWithPngEnd(const QString& path)
{
    static const QByteArray kEnd = QByteArray::fromHex("0000000049454e44ae426082");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < kEnd.size() ||
        !file.seek(file.size() - kEnd.size())) {
        return false;
    }
    return file.read(kEnd.size()) == kEnd;
}

} // namespace

QtImageDecoder::QtImageDecoder(const QString& path, const QByteArray& format)
    : mReader(path, format)
{
    mReader.setAutoTransform(false);
    mReader.setDecideFormatFromContent(true);
    mReader.setAllocationLimit(allocationLimitMegabytes());
}

int QtImageDecoder::allocationLimitMegabytes()
{
    constexpr qint64 kBytesPerPixel = 8; // 16-bit RGBA, the widest format we read
    return int(kMaxSourcePixels * kBytesPerPixel / (1024 * 1024)) + 1;
}

ColorModel QtImageDecoder::modelOf(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Invalid:
        return ColorModel::None;
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
        return ColorModel::Gray;
    default:
        return ColorModel::RGB;
    }
}

int QtImageDecoder::bitsOf(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
        return 16;
    default:
        return 8;
    }
}

bool QtImageDecoder::readHeader(ImageHeader& header, QString* error)
{
    if (!mReader.canRead()) {
        return fail(error, QStringLiteral("the file is not a readable %1 image (%2)")
                               .arg(QString::fromLatin1(mReader.format()).toUpper(),
                                    mReader.errorString()));
    }
    header.size = mReader.size();
    if (!header.size.isValid()) {
        // Every format we hand to Qt states its size up front; without it the
        // header is broken.
        return fail(error, QStringLiteral("the file is not a readable %1 image (no valid size)")
                               .arg(QString::fromLatin1(mReader.format()).toUpper()));
    }
    const QImage::Format format = mReader.imageFormat();
    header.model = format == QImage::Format_Invalid ? ColorModel::RGB : modelOf(format);
    header.bitsPerSample = bitsOf(format);
    header.hasAlpha = format != QImage::Format_Invalid &&
                      QImage::toPixelFormat(format).alphaUsage() == QPixelFormat::UsesAlpha;
    return true;
}

// Indexed and 1-bit pictures (GIF, BMP) become 32-bit so that every RGB image
// downstream is one of the four formats the colour converter works on.
QImage QtImageDecoder::normalised(QImage image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
        return image;
    case QImage::Format_RGBA64_Premultiplied:
        return image.convertToFormat(QImage::Format_RGBA64);
    default:
        return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                             : QImage::Format_RGB32);
    }
}

bool QtImageDecoder::decode(DecodedImage& out, QString* error)
{
    QImage image;
    if (!mReader.read(&image) || image.isNull()) {
        if (mReader.format() == "png" && !endsWithPngEnd(mReader.fileName())) {
            return fail(error, QStringLiteral("the PNG file is incomplete: it ends before its "
                                              "last chunk (%1)")
                                   .arg(mReader.errorString()));
        }
        return fail(error, QStringLiteral("the %1 data cannot be decoded (%2)")
                               .arg(QString::fromLatin1(mReader.format()).toUpper(),
                                    mReader.errorString()));
    }
    if (image.colorSpace().isValid()) {
        out.iccProfile = image.colorSpace().iccProfile();
    }
    image = normalised(std::move(image));
    out.model = modelOf(image.format());
    out.components = out.model == ColorModel::Gray ? 1 : 3;
    out.alphaInfo = image.hasAlphaChannel() ? kAlphaLast : kAlphaNone;
    out.width = image.width();
    out.height = image.height();
    out.image = std::move(image);
    return true;
}

} // namespace kalvio
