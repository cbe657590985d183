// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/OutputFolder.h"

#include "platform/Paths.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace kalvio
{

engine::Status prepareOutputFolder(const std::optional<QString>& folder, FolderCreation creation)
{
    if (!folder || folder->isEmpty()) {
        return engine::done();
    }
    struct stat st {
    };
    if (::stat(QFile::encodeName(*folder).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            return engine::done();
        }
        return engine::Error{engine::Error::Code::BadOutputFolder, kOutputFolderIsAFile,
                             std::strerror(EEXIST)};
    }
    if (creation == FolderCreation::LookOnly) {
        return engine::done();
    }
    QString reason;
    if (!Paths::makeFolders(*folder, &reason)) {
        return engine::Error{engine::Error::Code::BadOutputFolder, kOutputFolderCannotBeMade,
                             reason.toStdString()};
    }
    return engine::done();
}

} // namespace kalvio
