#include "IccProfile.h"

#include <lcms2.h>
#include <memory>

namespace kalvio
{

namespace
{

struct ProfileCloser {
    void operator()(void* p) const { cmsCloseProfile(p); }
};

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
    std::unique_ptr<void, ProfileCloser> profile(
        cmsOpenProfileFromMem(data.constData(), cmsUInt32Number(data.size())));
    if (!profile) {
        return;
    }
    mValid = true;
    mModel = modelOf(cmsGetColorSpace(profile.get()));
    mMatrixShaper = mModel == ColorModel::RGB && cmsIsMatrixShaper(profile.get());
    mDescription = descriptionOf(profile.get());
}

} // namespace kalvio
