// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/ImageSource.h"

#include "imageio/ExifProperties.h"
#include "imageio/HeifDecoder.h"
#include "imageio/IccProfile.h"
#include "imageio/ImageDecoder.h"
#include "imageio/ImageSourceFormat.h"
#include "imageio/JpegDecoder.h"
#include "imageio/PhotoFormats.h"
#include "imageio/QtImageDecoder.h"
#include "imageio/RawDecoder.h"
#include "imageio/SourceFile.h"
#include "imageio/TiffCmykDecoder.h"
#include "imageio/TiffLabDecoder.h"
#include "imageio/TiffRgbaDecoder.h"

#include <QFile>
#include <algorithm>

namespace kalvio
{

namespace
{

// Opens an image file, chooses a decoder for its format and keeps what the accessors hand out.
// open reads the first bytes, detects the format, has the decoder read the header, then reads the
// metadata and builds the properties; this order matters, since later steps use what earlier ones
// stored in Impl. Pixels wait until decode, which checks the header's size before the decoder may
// work. Reading goes through the SourceFile's readPath(), while the path given by the caller
// serves for detection by name and for path().
constexpr int kMagicBytes = 32;

// Gives null for an unknown format, which readHeader turns into an error. For TIFF the special
// decoders are asked in turn whether they handle the file; the first that does is used, and
// QtImageDecoder takes the rest.
std::unique_ptr<ImageDecoder> makeDecoder(const ImageFormat& format, const QString& path)
{
    switch (format.kind) {
    case ImageFormatKind::Jpeg:
        return std::make_unique<JpegDecoder>(path);
    case ImageFormatKind::Qt:
        if (format.qtFormat == "tiff" && TiffCmykDecoder::handles(path)) {
            return std::make_unique<TiffCmykDecoder>(path);
        }
        if (format.qtFormat == "tiff" && TiffLabDecoder::handles(path)) {
            return std::make_unique<TiffLabDecoder>(path);
        }
        if (format.qtFormat == "tiff" && TiffRgbaDecoder::handles(path)) {
            return std::make_unique<TiffRgbaDecoder>(path);
        }
        return std::make_unique<QtImageDecoder>(path, format.qtFormat);
    case ImageFormatKind::Raw:
        return std::make_unique<RawDecoder>(path);
    case ImageFormatKind::Heif:
        return std::make_unique<HeifDecoder>(path);
    case ImageFormatKind::Unknown:
        break;
    }
    return nullptr;
}

const char* modelName(ColorModel model)
{
    switch (model) {
    case ColorModel::Gray:
        return "Gray";
    case ColorModel::RGB:
        return "RGB";
    case ColorModel::CMYK:
        return "CMYK";
    case ColorModel::None:
        break;
    }
    return nullptr;
}

bool fail(QString* error, const QString& text)
{
    return ImageDecoder::fail(error, text);
}

// The first bytes of the file.
QByteArray readMagic(const SourceFile& file)
{
    // Asks for no more than the file holds: a file of 10 bytes gives 10, not 32. An empty result
    // stands for an empty file as well as a failed read, and open refuses both.
    QByteArray head(int(std::min<qint64>(kMagicBytes, file.size())), '\0');
    if (!file.readAt(0, head.data(), head.size())) {
        head.clear();
    }
    return head;
}

} // namespace

struct ImageSource::Impl {
    std::filesystem::path path;
    std::shared_ptr<const SourceFile> file;
    ImageFormat format;
    std::unique_ptr<ImageDecoder> decoder;
    ImageHeader header;
    // Null until open has read the header, so iccProfile and buildProperties must not run before
    // that.
    std::unique_ptr<ExifProperties> exif;
    QVariantMap properties;
    bool decodeTried = false;

    QByteArray iccProfile() const
    {
        // A profile the decoder read itself goes before the one exiv2 found.
        return header.iccProfile.isEmpty() ? exif->iccProfile() : header.iccProfile;
    }
};

ImageSource::ImageSource() : mImpl(std::make_unique<Impl>()) {}

ImageSource::~ImageSource() = default;

std::unique_ptr<ImageSource> ImageSource::open(const std::filesystem::path& path, QString* error)
{
    std::shared_ptr<const SourceFile> file = SourceFile::open(path, error);
    if (!file) {
        return nullptr;
    }
    const QByteArray head = readMagic(*file);
    if (head.isEmpty()) {
        fail(error, QStringLiteral("the file cannot be read"));
        return nullptr;
    }
    std::unique_ptr<ImageSource> source(new ImageSource());
    source->mImpl->path = path;
    source->mImpl->file = file;
    // The format from the bytes, and from the name the user gave where the
    // bytes cannot tell.
    source->mImpl->format = ImageSourceFormat::detect(
        head, QFile::decodeName(QByteArray::fromStdString(path.native())), file->readPath());
    if (!source->readHeader(error)) {
        return nullptr;
    }
    // Metadata that cannot be read does not make open fail, since ExifProperties does not throw;
    // the properties then have no groups but still get the header's values.
    source->mImpl->exif = std::make_unique<ExifProperties>(file->readPath());
    source->buildProperties();
    return source;
}

// Leaves the decoder ready for the first decode call, which uses it without making a new one.
bool ImageSource::readHeader(QString* error)
{
    mImpl->decoder = makeDecoder(mImpl->format, mImpl->file->readPath());
    if (!mImpl->decoder) {
        return fail(error, QStringLiteral("the file is not an image Kalvio can read (%1)")
                               .arg(PhotoFormats::typesText()));
    }
    if (mImpl->decoder->readHeader(mImpl->header, error)) {
        return true;
    }
    // Images below the first one are not only a camera's (microscopes and
    // map tools store reduced copies so): what LibRaw does not take is a TIFF.
    if (mImpl->format.tiffIfNoRaw) {
        // The new format is stored, so a later decode also makes a TIFF decoder. The header is
        // emptied so that nothing the raw decoder wrote before it failed remains, and the second
        // pass chooses among the TIFF decoders.
        mImpl->format = {ImageFormatKind::Qt, "tiff"};
        mImpl->header = {};
        return readHeader(error);
    }
    return false;
}

void ImageSource::buildProperties()
{
    QVariantMap& p = mImpl->properties;
    // The groups go in first, because this assignment replaces the whole map; the single values
    // are added to it afterwards.
    p = mImpl->exif->groups();
    const ImageHeader& header = mImpl->header;
    p.insert(QStringLiteral("PixelWidth"), header.size.width());
    p.insert(QStringLiteral("PixelHeight"), header.size.height());
    p.insert(QStringLiteral("Depth"), header.bitsPerSample);
    p.insert(QStringLiteral("HasAlpha"), header.hasAlpha);
    if (header.frames > 1) {
        p.insert(QStringLiteral("FrameCount"), header.frames);
    }
    if (const char* model = modelName(header.model)) {
        p.insert(QStringLiteral("ColorModel"), QString::fromLatin1(model));
    }
    const IccProfile profile(mImpl->iccProfile());
    if (!profile.description().isEmpty()) {
        p.insert(QStringLiteral("ProfileName"), profile.description());
    }
    const std::optional<int> fromExif = mImpl->exif->orientation();
    // libheif has already turned the pixels, so an EXIF tag of 6 is reported as 1 here, and a HEIF
    // file without the tag gets no entry. For other formats the tag is passed on as it is, and the
    // decoder's value counts only when there is no tag and it is not 0.
    if (mImpl->format.kind == ImageFormatKind::Heif) {
        if (fromExif) {
            p.insert(QStringLiteral("Orientation"), 1);
        }
    } else if (fromExif) {
        p.insert(QStringLiteral("Orientation"), *fromExif);
    } else if (header.orientation != 0) {
        p.insert(QStringLiteral("Orientation"), header.orientation);
    }
}

const std::filesystem::path& ImageSource::path() const
{
    return mImpl->path;
}

std::shared_ptr<const SourceFile> ImageSource::file() const
{
    return mImpl->file;
}

QSize ImageSource::pixelSize() const
{
    return mImpl->header.size;
}

QVariantMap ImageSource::properties() const
{
    return mImpl->properties;
}

bool ImageSource::decode(DecodedImage& out, QString* error)
{
    if (mImpl->decodeTried) {
        // Decoders read their file once; a second call starts afresh.
        ImageHeader header;
        mImpl->decoder = makeDecoder(mImpl->format, mImpl->file->readPath());
        // The header read this time is dropped. The call is needed because a decoder expects
        // readHeader before decode; the size and profile used below are still those from open.
        if (!mImpl->decoder->readHeader(header, error)) {
            return false;
        }
    }
    // Set before the checks, so an attempt that fails also counts and the next call gets a new
    // decoder.
    mImpl->decodeTried = true;
    const QSize size = mImpl->header.size;
    if (!ImageDecoder::checkPixelCount(size.width(), size.height(), error)) {
        return false;
    }
    // Decoded into a local object, so out keeps its old content when the decoder fails half way.
    DecodedImage decoded;
    if (!mImpl->decoder->decode(decoded, error)) {
        return false;
    }
    // Fills in the profile from the header or from exiv2 when the decoder gave none; one that came
    // with the pixels is kept.
    if (decoded.iccProfile.isEmpty()) {
        decoded.iccProfile = mImpl->iccProfile();
    }
    out = std::move(decoded);
    return true;
}

QByteArray ImageSource::exifBlock(bool uprightOrientation) const
{
    // exif is set before open hands the object out, so it needs no null check; a file without EXIF
    // data gives an empty block.
    return mImpl->exif->exifBlock(uprightOrientation);
}

QByteArray ImageSource::exifBlock(const ExifProperties::BlockOptions& options) const
{
    return mImpl->exif->exifBlock(options);
}

} // namespace kalvio
