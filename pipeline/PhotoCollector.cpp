// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/PhotoCollector.h"

#include "imageio/PhotoFormats.h"
#include "imageio/SourceFile.h"
#include "platform/FilePath.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace kalvio
{

namespace
{

// Kalvio's outputs, whatever they hold: the JPEG, or a kept copy of a source
// under its own extension (name_optimized.png, name_optimized2.heic). Walked
// again, a folder holding its own outputs would copy them again at every run.
bool isEarlierOutputName(const QString& name)
{
    static const QRegularExpression earlierOutput(QStringLiteral("_optimized\\d*(\\.[^.]*)?$"),
                                                  QRegularExpression::CaseInsensitiveOption);
    return earlierOutput.match(name).hasMatch();
}

// Walks `folder` (bytes as the file system has them) for photos, depth
// first, names sorted within each folder. A folder that cannot be read and a
// photo's name that is no regular file are reported, never passed over.
void walkFolder(const std::filesystem::path& folder, std::vector<std::filesystem::path>& found,
                QList<RefusedInput>& refused, QStringList* skipped)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        refused.push_back(
            {displayPath(folder), QStringLiteral("the folder cannot be read: %1")
                                      .arg(QString::fromLocal8Bit(ec.message().c_str()))});
        return;
    }
    std::vector<fs::directory_entry> entries;
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        entries.push_back(*it);
    }
    std::sort(entries.begin(), entries.end());
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with('.')) {
            continue;
        }
        std::error_code typeError;
        const fs::file_status status = entry.status(typeError);
        if (fs::is_directory(status)) {
            // Linked folders are not followed: a link to a parent would loop.
            if (!entry.is_symlink(typeError)) {
                walkFolder(entry.path(), found, refused, skipped);
            }
            continue;
        }
        const QString text = QFile::decodeName(QByteArray::fromStdString(name));
        if (!PhotoFormats::hasPhotoExtension(text)) {
            continue;
        }
        if (isEarlierOutputName(text)) {
            if (skipped != nullptr) {
                skipped->push_back(displayPath(entry.path()));
            }
            continue;
        }
        if (!fs::is_regular_file(status)) {
            // Why, in the words the photo's own turn would give.
            QString reason;
            SourceFile::open(entry.path(), &reason);
            refused.push_back({displayPath(entry.path()), reason});
        } else {
            found.push_back(entry.path());
        }
    }
}

} // namespace

std::vector<std::filesystem::path> collectPhotos(const std::vector<std::filesystem::path>& inputs,
                                                 QList<RefusedInput>& refused,
                                                 QStringList* skippedOutputs)
{
    std::vector<std::filesystem::path> photos;
    for (const std::filesystem::path& input : inputs) {
        struct stat st {
        };
        if (::stat(input.c_str(), &st) != 0) {
            refused.push_back({displayPath(input), QString::fromLocal8Bit(std::strerror(errno))});
        } else if (!S_ISDIR(st.st_mode)) {
            photos.push_back(input);
        } else {
            walkFolder(input, photos, refused, skippedOutputs);
        }
    }
    return photos;
}

} // namespace kalvio
