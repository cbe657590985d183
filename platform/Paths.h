// SPDX-License-Identifier: GPL-3.0-or-later
// Where things live on this platform: "~" expansion, the XDG state folder and
// the history log with its archive names. Pure functions of the environment
// (HOME, XDG_STATE_HOME), read at every call; callable from any thread.
#pragma once

#include <QDateTime>
#include <QString>
#include <filesystem>

namespace kalvio
{

class Paths
{
public:
    // "~" alone or a leading "~/" becomes the home folder; anything else
    // (including "~user/...") is returned unchanged.
    static QString expandTilde(const QString& path);

    // $XDG_STATE_HOME/Kalvio, or ~/.local/state/Kalvio when the variable is unset
    // or not absolute. Not created here.
    static QString stateFolder();

    // The history log: stateFolder()/"Kalvio History.log".
    static QString historyLogPath();

    // The name a log is moved aside to: "%@-%@.log" with the path without its
    // ".log" and the moment as "%Y.%m.%d %H.%M.%S",
    // e.g. ".../Kalvio History-2019.06.01 14.03.59.log".
    static QString archivedLogPath(const QString& logPath, const QDateTime& moment);

    // Creates `path` with every missing parent (mode 0777 less the umask).
    // True when it exists as a folder afterwards; otherwise false with the
    // system's reason in *error ("No such file or directory" for an empty
    // path, "File exists" when a file has a folder's name, ...).
    static bool makeFolders(const std::filesystem::path& path, QString* error);
};

} // namespace kalvio
