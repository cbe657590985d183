// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/PhotoFormats.h"

#include <QFileInfo>
#include <algorithm>

namespace kalvio
{
namespace
{

struct PhotoFormat {
    const char* extension;
    // Further spellings of the same type.
    QStringList otherSpellings;
    bool raw = false;
    // The open dialog lists the types it always did, in its own order
    // (openDialogPosition, from 0); -1 is read when dropped or walked only.
    int openDialogPosition = -1;
};

const QList<PhotoFormat>& formats()
{
    static const QList<PhotoFormat> kFormats = {
        {"jpg", {QStringLiteral("jpeg"), QStringLiteral("jpe")}, false, 0},
        {"png", {}, false, 1},
        {"tif", {QStringLiteral("tiff")}, false, 12},
        {"webp", {}, false, -1},
        {"bmp", {}, false, -1},
        {"gif", {}, false, -1},
        {"heic", {QStringLiteral("heif")}, false, -1},
        {"nef", {}, true, 2},
        {"dng", {}, true, 3},
        {"cr2", {}, true, 4},
        {"sr2", {}, true, 5},
        {"pef", {}, true, 6},
        {"mrw", {}, true, 7},
        {"raw", {}, true, 8},
        {"nrw", {}, true, 9},
        {"erf", {}, true, 10},
        {"mos", {}, true, 11},
    };
    return kFormats;
}

} // namespace

QStringList PhotoFormats::extensions()
{
    QStringList all;
    for (const PhotoFormat& format : formats()) {
        all << QString::fromLatin1(format.extension) << format.otherSpellings;
    }
    return all;
}

bool PhotoFormats::isRawExtension(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const PhotoFormat& format : formats()) {
        if (format.raw && suffix == QLatin1String(format.extension)) {
            return true;
        }
    }
    return false;
}

bool PhotoFormats::hasPhotoExtension(const QString& name)
{
    return extensions().contains(QFileInfo(name).suffix().toLower());
}

QStringList PhotoFormats::openDialogPatterns()
{
    QList<const PhotoFormat*> offered;
    for (const PhotoFormat& format : formats()) {
        if (format.openDialogPosition >= 0) {
            offered << &format;
        }
    }
    std::sort(offered.begin(), offered.end(), [](const PhotoFormat* a, const PhotoFormat* b) {
        return a->openDialogPosition < b->openDialogPosition;
    });
    // A desktop's file dialog may match patterns case-sensitively.
    QStringList patterns;
    for (const PhotoFormat* format : offered) {
        for (const QString& spelling :
             QStringList{QString::fromLatin1(format->extension)} + format->otherSpellings) {
            patterns << QStringLiteral("*.") + spelling
                     << QStringLiteral("*.") + spelling.toUpper();
        }
    }
    return patterns;
}

} // namespace kalvio
