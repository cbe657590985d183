// SPDX-License-Identifier: GPL-3.0-or-later
// Owning handles for lcms2 profiles and transforms, for the platform's .cpp
// files that use lcms2 (its types stay out of every other header).
#pragma once

#include <lcms2.h>
#include <memory>

namespace kalvio
{

struct LcmsProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct LcmsTransformDeleter {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using LcmsProfile = std::unique_ptr<void, LcmsProfileCloser>;
using LcmsTransform = std::unique_ptr<void, LcmsTransformDeleter>;

} // namespace kalvio
