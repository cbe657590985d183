// SPDX-License-Identifier: GPL-3.0-or-later
// The one collector both front ends turn their inputs into photos with: the
// window's drops and opened folders as well as the tool's arguments.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <vector>

namespace kalvio
{

// An input that cannot be optimized under its name, and why.
struct RefusedInput {
    QString path;
    QString reason;
};

// The photos named by `inputs`: files as given, folders walked recursively
// for the types Kalvio reads (hidden files skipped, linked folders not
// followed), in a stable order. Earlier outputs of Kalvio met in a folder
// (name_optimized[N] with any extension) are passed over and listed in
// `skippedOutputs`. Inputs that do not exist, folders that cannot be read and
// photo names that are no regular file come back in `refused`, with the
// reason.
std::vector<std::filesystem::path> collectPhotos(const std::vector<std::filesystem::path>& inputs,
                                                 QList<RefusedInput>& refused,
                                                 QStringList* skippedOutputs = nullptr);

} // namespace kalvio
