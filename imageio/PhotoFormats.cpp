// SPDX-License-Identifier: GPL-3.0-or-later
#include "imageio/PhotoFormats.h"

#include <QFileInfo>
#include <algorithm>

namespace kalvio
{
namespace
{

// Keeps one constant table of file extensions and derives extension checks, file dialog patterns
// and a readable list of types from it. The functions walk that table afresh and hand back lists
// of their own, so calls may come in any order. Extensions and spellings must be entered in lower
// case without a dot, because the checks lower the suffix of the file and not the table's entry. A
// row's place in the table shows in the results, except where openDialogPosition overrides it.
struct PhotoFormat {
    const char* extension;
    // The type's name as people know it; none for the camera raws, which are
    // named together.
    const char* name;
    // Further spellings of the same type.
    QStringList otherSpellings;
    // Read by isRawExtension alone; patternsByType and typesText know a raw by its null name. A
    // new raw row therefore has to set both.
    bool raw = false;
    // The open dialog lists the types it always did first, in their old order
    // (openDialogPosition, from 0), then the rest (-1) in the table's order.
    int openDialogPosition = -1;
};

// The static inside is built on the first call, which C++ guards against concurrent callers, and
// is constant afterwards. References and pointers to its rows hold until the process exits.
const QList<PhotoFormat>& formats()
{
    // TIFF shows the two orders: third in the table, but at position 12 in the open dialog, after
    // the raws at 2 to 11.
    static const QList<PhotoFormat> kFormats = {
        {"jpg", "JPEG", {QStringLiteral("jpeg"), QStringLiteral("jpe")}, false, 0},
        {"png", "PNG", {}, false, 1},
        {"tif", "TIFF", {QStringLiteral("tiff")}, false, 12},
        {"webp", "WebP", {}, false, -1},
        {"bmp", "BMP", {}, false, -1},
        {"gif", "GIF", {}, false, -1},
        {"heic", "HEIC", {QStringLiteral("heif")}, false, -1},
        {"avif", "AVIF", {}, false, -1},
        {"nef", nullptr, {}, true, 2},
        {"dng", nullptr, {}, true, 3},
        {"cr2", nullptr, {}, true, 4},
        {"sr2", nullptr, {}, true, 5},
        {"pef", nullptr, {}, true, 6},
        {"mrw", nullptr, {}, true, 7},
        {"raw", nullptr, {}, true, 8},
        {"nrw", nullptr, {}, true, 9},
        {"erf", nullptr, {}, true, 10},
        {"mos", nullptr, {}, true, 11},
        // What LibRaw reads besides: Sony, Canon (CR3 since 2018, CRW before),
        // Olympus, Panasonic, Fujifilm, Samsung, Hasselblad, Phase One,
        // Kodak, Mamiya, Leica, Sigma, Epson, Pentax's older.
        {"arw", nullptr, {}, true, -1},
        {"srf", nullptr, {}, true, -1},
        {"cr3", nullptr, {}, true, -1},
        {"crw", nullptr, {}, true, -1},
        {"orf", nullptr, {}, true, -1},
        {"rw2", nullptr, {}, true, -1},
        {"raf", nullptr, {}, true, -1},
        {"srw", nullptr, {}, true, -1},
        {"3fr", nullptr, {}, true, -1},
        {"fff", nullptr, {}, true, -1},
        {"iiq", nullptr, {}, true, -1},
        {"kdc", nullptr, {}, true, -1},
        {"dcr", nullptr, {}, true, -1},
        {"mef", nullptr, {}, true, -1},
        {"rwl", nullptr, {}, true, -1},
        {"x3f", nullptr, {}, true, -1},
        {"ptx", nullptr, {}, true, -1},
    };
    return kFormats;
}

} // namespace

QStringList PhotoFormats::extensions()
{
    QStringList all;
    for (const PhotoFormat& format : formats()) {
        // The main extension goes first, then its variants: the first row adds "jpg", "jpeg",
        // "jpe".
        all << QString::fromLatin1(format.extension) << format.otherSpellings;
    }
    return all;
}

bool PhotoFormats::isRawExtension(const QString& path)
{
    // suffix() is what follows the last dot, so "trip.day1.NEF" gives "nef". A name without a dot
    // gives an empty suffix, which matches no row.
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const PhotoFormat& format : formats()) {
        // Other spellings are not compared, which suffices while the raw rows have none.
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
        // Pointers into the static table, so that sorting neither copies the rows nor disturbs the
        // table's order.
        offered << &format;
    }
    // Rows at -1 all rank INT32_MAX and compare equal, so only a stable sort keeps them in table
    // order: mos (11), tif (12), then webp, bmp, gif and so on.
    std::stable_sort(offered.begin(), offered.end(),
                     [](const PhotoFormat* a, const PhotoFormat* b) {
                         const auto rank = [](const PhotoFormat* f) {
                             return f->openDialogPosition >= 0 ? f->openDialogPosition : INT32_MAX;
                         };
                         return rank(a) < rank(b);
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

QList<std::pair<QString, QStringList>> PhotoFormats::patternsByType()
{
    QList<std::pair<QString, QStringList>> types;
    QStringList raws;
    for (const PhotoFormat& format : formats()) {
        QStringList patterns;
        for (const QString& spelling :
             QStringList{QString::fromLatin1(format.extension)} + format.otherSpellings) {
            patterns << QStringLiteral("*.") + spelling
                     << QStringLiteral("*.") + spelling.toUpper();
        }
        // The null name, not the raw flag, sends a row to the shared group.
        if (format.name == nullptr) {
            raws << patterns;
        } else {
            types.append({QString::fromLatin1(format.name), patterns});
        }
    }
    // Added after the loop, so the raws form one last entry wherever their rows stand.
    types.append({QString(), raws});
    return types;
}

QString PhotoFormats::typesText(bool withRawExtensions)
{
    QStringList names;
    QStringList raws;
    for (const PhotoFormat& format : formats()) {
        if (format.name != nullptr) {
            names << QString::fromLatin1(format.name);
        } else {
            raws << QString::fromLatin1(format.extension).toUpper();
        }
    }
    QString raw = QStringLiteral("camera raw");
    if (withRawExtensions) {
        raw += QStringLiteral(" (%1)").arg(raws.join(QStringLiteral(", ")));
    }
    // Without the extensions this gives "JPEG, PNG, TIFF, WebP, BMP, GIF, HEIC, AVIF or camera
    // raw".
    return names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + raw;
}

} // namespace kalvio
