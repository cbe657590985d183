// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/TiffFile.h"

#include <QFile>
#include <mutex>

namespace kalvio
{

// Opens TIFF files as owning handles and copies out their embedded ICC profile.
TiffPtr openTiff(const QString& path)
{
    static std::once_flag silenced;
    std::call_once(silenced, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
    return TiffPtr(TIFFOpen(QFile::encodeName(path).constData(), "rm"));
}

QByteArray tiffIccProfile(TIFF* tiff)
{
    uint32_t length = 0;
    void* icc = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &length, &icc) != 1 || icc == nullptr ||
        length == 0) {
        return {};
    }
    // This copies the bytes, because libtiff owns the memory behind icc and frees it when the file
    // is closed.
    return QByteArray(static_cast<const char*>(icc), qsizetype(length));
}

} // namespace kalvio
