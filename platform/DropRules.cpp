// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DropRules.h"

#include "platform/FilePath.h"

#include <QDir>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>
#include <algorithm>

namespace kalvio
{

// Judges the data of a drag in two steps. acceptsDrop settles whether the drop is offered, with
// the format named here marking the rows it refuses, and one suitable picture is enough.
// droppedPaths then hands on the files beside it too, unsuitable ones included.
QString DropRules::ownRowsFormat()
{
    return QStringLiteral("application/x-kalvio-table-rows");
}

bool DropRules::acceptsDrop(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls() || data->hasFormat(ownRowsFormat())) {
        return false;
    }
    const QList<QUrl> urls = data->urls();
    return std::any_of(urls.cbegin(), urls.cend(), [](const QUrl& url) {
        return url.isLocalFile() && isOfferedType(url.toLocalFile());
    });
}

std::vector<std::filesystem::path> DropRules::droppedPaths(const QMimeData* data)
{
    std::vector<std::filesystem::path> paths;
    if (data == nullptr || !data->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        std::filesystem::path path = pathFromUrl(url).lexically_normal();
        // A dropped folder's URL may end in '/': the folder, not a file in it.
        if (!path.has_filename() && path.has_relative_path()) {
            // "/photos/trip/" becomes "/photos/trip"; the root "/" has no relative part and stays
            // as it is.
            path = path.parent_path();
        }
        if (!path.empty()) {
            paths.push_back(std::move(path));
        }
    }
    return paths;
}

bool DropRules::isOfferedType(const QString& path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
    // inherits also accepts types derived from these two, which comparing names would miss.
    return type.inherits(QStringLiteral("image/jpeg")) ||
           type.inherits(QStringLiteral("image/png"));
}

} // namespace kalvio
