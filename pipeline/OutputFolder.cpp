// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/OutputFolder.h"

#include "platform/Paths.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace kalvio
{

// Settles the folder's state with one stat call, which follows links, so a link to a folder counts
// as one. Only when stat fails can makeFolders run.
engine::Status prepareOutputFolder(const std::optional<std::filesystem::path>& folder,
                                   FolderCreation creation)
{
    if (!folder || folder->empty()) {
        return engine::done();
    }
    struct stat st {
    };
    if (::stat(folder->c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            return engine::done();
        }
        // stat succeeded and set no errno, so EEXIST supplies the reason's wording.
        return engine::Error{engine::Error::Code::BadOutputFolder, kOutputFolderIsAFile,
                             std::strerror(EEXIST)};
    }
    // Whatever made stat fail, LookOnly passes here; a denied path is not reported.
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
