// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/IccProfile.h"

#include "imageio/LcmsHandles.h"

#include <lcms2.h>
#include <memory>

namespace kalvio
{

namespace
{

// Opens ICC profile bytes with Little CMS and keeps a few facts about them, and builds the sRGB
// profile that outputs embed. The constructor copies out what it needs through modelOf and
// descriptionOf, so the profile handle is not kept. Empty or unreadable data leaves the members at
// their defaults.
ColorModel modelOf(cmsColorSpaceSignature space)
{
    switch (space) {
    case cmsSigGrayData:
        return ColorModel::Gray;
    case cmsSigRgbData:
        return ColorModel::RGB;
    case cmsSigCmykData:
        return ColorModel::CMYK;
    default:
        return ColorModel::None;
    }
}

QByteArray makeSrgb()
{
    LcmsProfile profile(cmsCreate_sRGBProfile());
    cmsUInt32Number size = 0;
    // With a null buffer the call only reports the size needed; the second call below writes the
    // bytes.
    if (!profile || !cmsSaveProfileToMem(profile.get(), nullptr, &size) || size == 0) {
        return {};
    }
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    if (!cmsSaveProfileToMem(profile.get(), bytes.data(), &size)) {
        return {};
    }
    bytes.truncate(qsizetype(size));
    return bytes;
}

QString descriptionOf(cmsHPROFILE profile)
{
    wchar_t buffer[256] = {};
    const cmsUInt32Number n = cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", buffer,
                                                sizeof buffer / sizeof buffer[0]);
    return n == 0 ? QString() : QString::fromWCharArray(buffer).trimmed();
}

} // namespace

IccProfile::IccProfile(const QByteArray& data)
{
    if (data.isEmpty()) {
        return;
    }
    LcmsProfile profile(cmsOpenProfileFromMem(data.constData(), cmsUInt32Number(data.size())));
    if (!profile) {
        return;
    }
    mValid = true;
    mModel = modelOf(cmsGetColorSpace(profile.get()));
    // The model is tested first because Little CMS also counts a grey profile with a tone curve as
    // a matrix shaper.
    mMatrixShaper = mModel == ColorModel::RGB && cmsIsMatrixShaper(profile.get());
    mDescription = descriptionOf(profile.get());
}

QByteArray IccProfile::srgb()
{
    // Version 4 keeps the curves parametric; as version 2 the same profile
    // takes 15 times the bytes in every output.
    static const QByteArray profile = makeSrgb();
    return profile;
}

} // namespace kalvio
