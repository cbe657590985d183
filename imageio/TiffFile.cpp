// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/TiffFile.h"

#include <QFile>
#include <mutex>

namespace kalvio
{

TiffPtr openTiff(const QString& path)
{
    static std::once_flag silenced;
    std::call_once(silenced, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
    return TiffPtr(TIFFOpen(QFile::encodeName(path).constData(), "rm"));
}

} // namespace kalvio
