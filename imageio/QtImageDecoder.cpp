// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/QtImageDecoder.h"

#include <QColorSpace>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <limits>

namespace kalvio
{

namespace
{

// A whole PNG file ends with its IEND chunk: length 0, "IEND", fixed CRC.
bool endsWithPngEnd(const QString& path)
{
    static const QByteArray kEnd = QByteArray::fromHex("0000000049454e44ae426082");
    QFile file(path);
    // The size is tested before the seek, since a file under 12 bytes would give a negative
    // offset.
    if (!file.open(QIODevice::ReadOnly) || file.size() < kEnd.size() ||
        !file.seek(file.size() - kEnd.size())) {
        return false;
    }
    // Bytes after IEND also make this false. decode asks only once a read has failed, so a picture
    // that decodes despite such a tail is not affected.
    return file.read(kEnd.size()) == kEnd;
}

// Each byte is widened before its shift; as a plain int, a first byte of 0x80 or more would
// overflow when shifted by 24. The bytes 00 00 01 00 give 256.
quint32 bigEndian32(const uchar* p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

} // namespace

// Hops from chunk header to chunk header without reading the data between. Whatever cannot be read
// counts as one frame, so there is no error to report.
int QtImageDecoder::pngFrames(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(8)) {
        return 1;
    }
    // acTL comes before the first IDAT, if at all.
    for (;;) {
        uchar chunk[12];
        if (file.read(reinterpret_cast<char*>(chunk), 8) != 8) {
            return 1;
        }
        const quint32 length = bigEndian32(chunk);
        const QByteArray type(reinterpret_cast<char*>(chunk + 4), 4);
        // The frame count is the first four bytes of acTL's data, read over the chunk header,
        // which is no longer needed. A shorter acTL is skipped like an unknown chunk.
        if (type == "acTL" && length >= 8) {
            if (file.read(reinterpret_cast<char*>(chunk), 4) != 4) {
                return 1;
            }
            // A count of 0 becomes 1, and one above INT32_MAX is capped so that it cannot turn
            // negative as an int.
            return int(std::clamp<quint32>(bigEndian32(chunk), 1, INT32_MAX));
        }
        // The position is just past the 8-byte chunk header, so data plus a 4-byte CRC leads to
        // the next one: IHDR's data starts at 16, and 16 + 13 + 4 = 33. A seek past the end may
        // succeed; the next read then falls short and ends the loop.
        if (type == "IDAT" || type == "IEND" || !file.seek(file.pos() + qint64(length) + 4)) {
            return 1;
        }
    }
}

// Adds up the stated IDAT lengths and holds them against a limit worked out from IHDR, inflating
// nothing. It opens the file itself, so the reader's position is not touched.
QString QtImageDecoder::pngWorkProblem(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {}; // the decoder says why
    }
    uchar head[8];
    if (file.read(reinterpret_cast<char*>(head), 8) != 8 ||
        QByteArray(reinterpret_cast<char*>(head), 8) != QByteArray("\x89PNG\r\n\x1a\n", 8)) {
        return {};
    }
    // Stays -1 until an IHDR is read; without one there is no limit to compare with and no problem
    // is reported.
    qint64 rawBytes = -1;
    qint64 compressed = 0;
    quint32 width = 0;
    quint32 height = 0;
    for (;;) {
        uchar chunk[8];
        if (file.read(reinterpret_cast<char*>(chunk), 8) != 8) {
            break;
        }
        const quint32 length = bigEndian32(chunk);
        const QByteArray type(reinterpret_cast<char*>(chunk + 4), 4);
        if (type == "IHDR" && length >= 13) {
            uchar ihdr[13];
            if (file.read(reinterpret_cast<char*>(ihdr), 13) != 13) {
                break;
            }
            width = bigEndian32(ihdr);
            height = bigEndian32(ihdr + 4);
            const int depth = ihdr[8];
            const int colourType = ihdr[9];
            // Samples per pixel: RGB 3, grey with alpha 2, RGBA 4; plain grey and palette pictures
            // have 1.
            const int samples = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
            // Rounded up to whole bytes: 10 pixels of 1-bit grey need (10 + 7) / 8 = 2.
            const qint64 rowBytes = (qint64(width) * samples * depth + 7) / 8;
            // Interlaced rows come in seven passes, each row with its filter
            // byte: at most seven more bytes a row and seven rows more.
            rawBytes = (qint64(height) + 7) * (rowBytes + 8);
            // 13 bytes of the data are already read, so only the remainder and the CRC are
            // skipped.
            if (!file.seek(file.pos() + length - 13 + 4)) {
                break;
            }
            continue;
        }
        if (type == "IDAT") {
            compressed += length;
        }
        if (type == "IEND" || !file.seek(file.pos() + qint64(length) + 4)) {
            break;
        }
    }
    if (rawBytes < 0) {
        return {};
    }
    // zlib never makes data more than a fraction of a percent larger, so the
    // pictures' own data cannot need more than this; beyond it lies data a
    // decoder would inflate for nothing (a compressed bomb: minutes of work
    // for one pixel).
    const qint64 bound = rawBytes + rawBytes / 100 + 64 * 1024;
    // For one pixel of 8-bit RGBA, rowBytes is 4, rawBytes 8 * 12 = 96 and the bound 96 + 0 +
    // 65536 = 65632. For small pictures the fixed 64 KB makes up nearly all of it.
    if (compressed > bound) {
        return QStringLiteral("the PNG holds %1 bytes of compressed picture data where its "
                              "%2 x %3 pixels can need at most %4; it is not decoded")
            .arg(compressed)
            .arg(width)
            .arg(height)
            .arg(bound);
    }
    return {};
}

// Changes the height field alone and leaves the rows in their stored order, so the result reads
// upside down until decode mirrors it.
QByteArray QtImageDecoder::bottomUpBmp(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // 26 bytes just reach the end of the height field at offset 22, so a BMP that needs no change
    // is not read whole.
    QByteArray bytes = file.read(26);
    if (bytes.size() < 26 || !bytes.startsWith("BM") ||
        qFromLittleEndian<quint32>(bytes.constData() + 14) < 40) {
        return {}; // the old OS/2 header's height has no sign
    }
    const qint32 height = qFromLittleEndian<qint32>(bytes.constData() + 22);
    // The smallest qint32 has no positive counterpart, so negating it would overflow.
    if (height >= 0 || height == std::numeric_limits<qint32>::min()) {
        return {};
    }
    bytes += file.readAll();
    qToLittleEndian<qint32>(-height, bytes.data() + 22);
    return bytes;
}

QtImageDecoder::QtImageDecoder(const QString& path, const QByteArray& format)
    : mReader(path, format)
{
    if (format == "bmp") {
        // The reader keeps only a pointer to the buffer. mFlippedBmp is declared before mReader
        // and so outlives it.
        if (const QByteArray flipped = bottomUpBmp(path); !flipped.isEmpty()) {
            mFlippedBmp.setData(flipped);
            mReader.setDevice(&mFlippedBmp);
            mReader.setFormat(format);
        }
    }
    mReader.setAutoTransform(false);
    mReader.setDecideFormatFromContent(true);
    // A static setting of QImageReader: it holds for every reader in the process, not just this
    // one.
    mReader.setAllocationLimit(allocationLimitMegabytes());
}

int QtImageDecoder::allocationLimitMegabytes()
{
    constexpr qint64 kBytesPerPixel = 8; // 16-bit RGBA, the widest format we read
    // Qt counts in megabytes. The division drops the fraction and the + 1 makes up for it: 100
    // million pixels would be 762.9 MB and give 763. It also keeps the result from being 0, which
    // Qt takes as no limit.
    return int(kMaxSourcePixels * kBytesPerPixel / (1024 * 1024)) + 1;
}

// Indexed pictures count as RGB even if their palette is grey, in line with normalised, which
// turns them into 32-bit colour.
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

// Every format not listed counts as 8, including 1-bit pictures and Format_Invalid.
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
    // A reader may not know its pixel format before decoding. The header then says RGB, 8 bits and
    // no alpha, while decode takes the model from the picture itself.
    const QImage::Format format = mReader.imageFormat();
    header.model = format == QImage::Format_Invalid ? ColorModel::RGB : modelOf(format);
    header.bitsPerSample = bitsOf(format);
    header.hasAlpha = format != QImage::Format_Invalid &&
                      QImage::toPixelFormat(format).alphaUsage() == QPixelFormat::UsesAlpha;
    // Qt's own PNG reader does not know animation, so the file's chunks are asked instead.
    if (mReader.format() == "png") {
        header.frames = pngFrames(mReader.fileName());
    } else if (mReader.supportsAnimation()) {
        // imageCount() may be 0 or negative when the number is unknown or the read fails; that
        // still means one frame.
        header.frames = std::max(1, mReader.imageCount());
    }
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
        // Keeps the 16 bits and undoes the premultiplying; the default branch would cut the
        // picture to 8 bits a channel.
        return image.convertToFormat(QImage::Format_RGBA64);
    default:
        // A GIF with a transparent palette entry has an alpha channel here and keeps it as ARGB32.
        return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                             : QImage::Format_RGB32);
    }
}

// Checks a PNG's workload, reads the pixels, turns a top-down BMP over, takes the colour profile
// and brings the pixels to a known format. The fields of `out` are filled only after the read has
// succeeded.
bool QtImageDecoder::decode(DecodedImage& out, QString* error)
{
    // Has to come before read(), which is where the data is inflated.
    if (mReader.format() == "png") {
        if (const QString problem = pngWorkProblem(mReader.fileName()); !problem.isEmpty()) {
            return fail(error, problem);
        }
    }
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
    // The device doubles as the flag: the reader is on this buffer only if the constructor patched
    // the height. The flip is vertical only.
    if (mReader.device() == &mFlippedBmp) {
        image = image.mirrored(false, true);
    }
    // The pixels are not converted to another colour space; the profile goes along with them.
    // Without a valid one, out.iccProfile is left as it was.
    if (image.colorSpace().isValid()) {
        out.iccProfile = image.colorSpace().iccProfile();
    }
    image = normalised(std::move(image));
    // Taken from the normalised picture, so the model matches the pixels handed on.
    out.model = modelOf(image.format());
    // Alpha is not counted: an RGBA picture has 3 components and kAlphaLast.
    out.components = out.model == ColorModel::Gray ? 1 : 3;
    out.alphaInfo = image.hasAlphaChannel() ? kAlphaLast : kAlphaNone;
    out.width = image.width();
    out.height = image.height();
    // Moved last, because the fields above are still read from `image`.
    out.image = std::move(image);
    return true;
}

} // namespace kalvio
