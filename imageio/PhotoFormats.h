// SPDX-License-Identifier: GPL-3.0-or-later
// The one list of the file types Kalvio reads. The open dialog, the
// command-line tool's folder walk and the image source's choice of decoder
// all answer from it, so a type added here is read everywhere.
//
// Stateless; any thread.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace kalvio
{

class PhotoFormats
{
public:
    // Every extension Kalvio reads, lower case, without the dot.
    static QStringList extensions();
    // The camera raw ones among them (TIFF inside, read by LibRaw).
    static bool isRawExtension(const QString& path);
    // True for a name with one of the extensions (any case).
    static bool hasPhotoExtension(const QString& name);
    // The open dialog's name patterns: every type, the long-offered ones first, each in
    // lower and upper case, with the other spellings of the extension
    // ("*.jpg *.JPG *.jpeg *.JPEG ...").
    static QStringList openDialogPatterns();
    // The types as people name them, for texts: "JPEG, PNG, ..., AVIF or
    // camera raw (NEF, DNG, ...)" with `withRawExtensions`, else "... or
    // camera raw".
    static QString typesText(bool withRawExtensions = false);
    // The patterns of each type for the open dialog's filters, in the
    // table's order: (its name, its patterns); the camera raws together
    // under an empty name.
    static QList<std::pair<QString, QStringList>> patternsByType();
};

} // namespace kalvio
