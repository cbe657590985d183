// SPDX-License-Identifier: GPL-3.0-or-later
// What a drop of files may carry and what it hands on. Pure functions over the
// drag's data, so the window, the file table and the compare view share one
// rule and tests need no drag.
//
// Threads: main thread (QMimeData belongs to it); acceptsDrop reads the first
// bytes of the dropped files.
#pragma once

#include <QStringList>
#include <filesystem>
#include <vector>

class QMimeData;

namespace kalvio
{

class DropRules
{
public:
    // The format our own file table adds to the rows it lets the user drag
    // out (their files go along as file URLs for other programs).
    static QString ownRowsFormat();

    // True when at least one local file's content is a JPEG or PNG picture.
    // Only this decides whether a drop is offered; the name's extension is not
    // trusted, folders and other types never make a drop acceptable alone.
    // Rows dragged out of our own table are never offered: they carry our
    // outputs, which would be optimized a second time.
    static bool acceptsDrop(const QMimeData* data);
    // Every local file or folder of the drop, in order, normalised; nothing is
    // filtered by type (the worker reports what it can't use). Non-file URLs
    // are left out.
    static std::vector<std::filesystem::path> droppedPaths(const QMimeData* data);
    // True when the file's content is a JPEG or PNG picture.
    static bool isOfferedType(const QString& path);
};

} // namespace kalvio
