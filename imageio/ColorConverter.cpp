// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/ColorConverter.h"

#include "imageio/IccProfile.h"

#include "imageio/LcmsHandles.h"
#include <QColorSpace>

#include <lcms2.h>
#include <list>
#include <memory>
#include <mutex>

namespace kalvio
{

namespace
{

// QImage::Format_RGB32 / ARGB32 keep a pixel as one native 32-bit word
// 0xAARRGGBB, so their byte order depends on the machine.
constexpr cmsUInt32Number kType32 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TYPE_BGRA_8 : TYPE_ARGB_8;

using Transform = LcmsTransform;

Transform makeTransform(const QByteArray& icc, cmsUInt32Number inFormat, cmsUInt32Number outFormat,
                        cmsUInt32Number flags)
{
    LcmsProfile in(cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size())));
    LcmsProfile out(cmsCreate_sRGBProfile());
    if (!in || !out) {
        return nullptr;
    }
    // The finer precalculated table keeps 8-bit results within about two
    // levels of the exact transform; the default grid is off by five.
    return Transform(
        cmsCreateTransform(in.get(), inFormat, out.get(), outFormat, INTENT_RELATIVE_COLORIMETRIC,
                           cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_HIGHRESPRECALC | flags));
}

// Building a CMYK transform with its fine table costs about 0.1 s, far more
// than applying it to a small photo, and the photos of one batch mostly share
// their profile. So the last few transforms are kept. Little CMS (2.3 on)
// lets any number of threads apply one transform at once; the shared pointer
// keeps a transform alive for its users after it leaves the cache.
class TransformCache
{
public:
    std::shared_ptr<void> get(const QByteArray& icc, cmsUInt32Number inFormat,
                              cmsUInt32Number outFormat, cmsUInt32Number flags)
    {
        const Key key{icc, inFormat, outFormat, flags};
        {
            const std::lock_guard<std::mutex> lock(mMutex);
            for (auto it = mEntries.begin(); it != mEntries.end(); ++it) {
                if (it->first == key) {
                    mEntries.splice(mEntries.begin(), mEntries, it);
                    return it->second;
                }
            }
        }
        // Built outside the lock: another thread may build the same one at
        // the same time, which costs time but no correctness.
        Transform made = makeTransform(icc, inFormat, outFormat, flags);
        if (!made) {
            // Not into a shared_ptr: its deleter would be called with null,
            // which Little CMS answers with an assertion.
            return nullptr;
        }
        std::shared_ptr<void> transform(made.release(), LcmsTransformDeleter{});
        const std::lock_guard<std::mutex> lock(mMutex);
        mEntries.emplace_front(key, transform);
        if (mEntries.size() > kCapacity) {
            mEntries.pop_back();
        }
        return transform;
    }

private:
    struct Key {
        QByteArray icc;
        cmsUInt32Number inFormat;
        cmsUInt32Number outFormat;
        cmsUInt32Number flags;
        bool operator==(const Key&) const = default;
    };
    static constexpr std::size_t kCapacity = 8;

    std::mutex mMutex;
    std::list<std::pair<Key, std::shared_ptr<void>>> mEntries; // most recent first
};

std::shared_ptr<void> transformFor(const QByteArray& icc, cmsUInt32Number inFormat,
                                   cmsUInt32Number outFormat, cmsUInt32Number flags)
{
    static TransformCache cache;
    return cache.get(icc, inFormat, outFormat, flags);
}

// Row by row in the picture's own memory: Little CMS reads each pixel before
// it writes it, so equally wide formats can share the buffer.
void applyInPlace(void* transform, QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        cmsDoTransform(transform, row, row, cmsUInt32Number(image.width()));
    }
}

void applyInto(void* transform, const QImage& source, QImage& target)
{
    for (int y = 0; y < source.height(); ++y) {
        cmsDoTransform(transform, source.constScanLine(y), target.scanLine(y),
                       cmsUInt32Number(source.width()));
    }
}

QString profileError(const IccProfile& profile)
{
    return QStringLiteral("the colour profile \"%1\" cannot be applied").arg(profile.description());
}

// Said of a photo whose damaged profile was passed over.
void warnProfileIgnored(const IccProfile& profile, QString* warning)
{
    if (warning != nullptr) {
        *warning = profileError(profile) + QStringLiteral("; its colours were read as sRGB");
    }
}

bool isRgbWorkingFormat(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_RGBX64 || format == QImage::Format_RGBA64;
}

QImage toRgbWorkingFormat(QImage image)
{
    if (isRgbWorkingFormat(image.format())) {
        return image;
    }
    const bool deep = image.depth() > 32 || image.format() == QImage::Format_Grayscale16;
    if (image.hasAlphaChannel()) {
        return image.convertToFormat(deep ? QImage::Format_RGBA64 : QImage::Format_ARGB32);
    }
    return image.convertToFormat(deep ? QImage::Format_RGBX64 : QImage::Format_RGB32);
}

} // namespace

QImage ColorConverter::tagged(QImage image)
{
    image.setColorSpace(QColorSpace::SRgb);
    return image;
}

QImage ColorConverter::toSrgb(DecodedImage decoded, QString* error, QString* warning)
{
    QImage image = std::move(decoded.image);
    decoded.image = QImage();
    if (image.isNull()) {
        if (error != nullptr) {
            *error = QStringLiteral("there is no picture to convert");
        }
        return {};
    }
    switch (decoded.model) {
    case ColorModel::Gray:
        return grayToSrgb(std::move(image), decoded.iccProfile, error, warning);
    case ColorModel::CMYK:
        return cmykToSrgb(std::move(image), decoded.iccProfile, error, warning);
    case ColorModel::RGB:
    case ColorModel::None:
        break;
    }
    return rgbToSrgb(std::move(image), decoded.iccProfile, error, warning);
}

QImage ColorConverter::rgbToSrgb(QImage image, const QByteArray& icc, QString*, QString* warning)
{
    image = toRgbWorkingFormat(std::move(image));
    const IccProfile profile(icc);
    if (profile.model() != ColorModel::RGB) {
        return tagged(std::move(image));
    }
    if (profile.isMatrixShaper()) {
        const QColorSpace space = QColorSpace::fromIccProfile(icc);
        if (space.isValid()) {
            if (space != QColorSpace(QColorSpace::SRgb)) {
                image.setColorSpace(space);
                image.convertToColorSpace(QColorSpace::SRgb);
            }
            return tagged(std::move(image));
        }
    }
    const bool deep = image.depth() > 32;
    const cmsUInt32Number format = deep ? TYPE_RGBA_16 : kType32;
    const std::shared_ptr<void> transform = transformFor(icc, format, format, cmsFLAGS_COPY_ALPHA);
    if (!transform) {
        warnProfileIgnored(profile, warning);
        return tagged(std::move(image));
    }
    applyInPlace(transform.get(), image);
    return tagged(std::move(image));
}

QImage ColorConverter::grayToSrgb(QImage image, const QByteArray& icc, QString* error,
                                  QString* warning)
{
    const IccProfile profile(icc);
    const bool deep = image.format() == QImage::Format_Grayscale16;
    const bool grayData = deep || image.format() == QImage::Format_Grayscale8;
    if (profile.model() != ColorModel::Gray || !grayData) {
        // Grey samples read as sRGB grey: equal R, G and B.
        return tagged(toRgbWorkingFormat(std::move(image)));
    }
    const std::shared_ptr<void> transform =
        transformFor(icc, deep ? TYPE_GRAY_16 : TYPE_GRAY_8, deep ? TYPE_RGBA_16 : kType32, 0);
    if (!transform) {
        warnProfileIgnored(profile, warning);
        return tagged(toRgbWorkingFormat(std::move(image)));
    }
    QImage rgb(image.size(), deep ? QImage::Format_RGBX64 : QImage::Format_RGB32);
    if (rgb.isNull()) {
        if (error != nullptr) {
            *error = QStringLiteral("not enough memory for the image");
        }
        return {};
    }
    rgb.fill(Qt::white); // opaque: the transform leaves the fourth channel alone
    applyInto(transform.get(), image, rgb);
    return tagged(std::move(rgb));
}

QImage ColorConverter::cmykToSrgb(QImage image, const QByteArray& icc, QString* error,
                                  QString* warning)
{
    if (image.format() != QImage::Format_RGBA8888) {
        if (error != nullptr) {
            *error = QStringLiteral("CMYK samples are expected four bytes per pixel");
        }
        return {};
    }
    const IccProfile profile(icc);
    if (profile.model() != ColorModel::CMYK) {
        return tagged(naiveCmykToRgb(std::move(image)));
    }
    const std::shared_ptr<void> transform = transformFor(icc, TYPE_CMYK_8, kType32, 0);
    if (!transform) {
        warnProfileIgnored(profile, warning);
        return tagged(naiveCmykToRgb(std::move(image)));
    }
    applyInPlace(transform.get(), image);
    image.reinterpretAsFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            row[x] |= 0xFF000000u; // the transform left K where alpha belongs
        }
    }
    return tagged(std::move(image));
}

// Without a profile there is no right answer; ink coverage read as the
// complement of light is what most viewers show.
QImage ColorConverter::naiveCmykToRgb(QImage image)
{
    for (int y = 0; y < image.height(); ++y) {
        uchar* p = image.scanLine(y);
        auto* out = reinterpret_cast<QRgb*>(p);
        for (int x = 0; x < image.width(); ++x, p += 4) {
            const int white = 255 - p[3];
            out[x] = qRgb((255 - p[0]) * white / 255, (255 - p[1]) * white / 255,
                          (255 - p[2]) * white / 255);
        }
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

} // namespace kalvio
