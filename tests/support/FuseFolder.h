// SPDX-License-Identifier: GPL-3.0-or-later
// For tests: a folder on a FUSE file system (bindfs over a temporary
// folder). FUSE has no unnamed files, as NFS, SMB and FAT have none, so
// what is written there goes through a hidden temporary with a name.
// Where bindfs or FUSE cannot be had, the folder is not mounted and says why.
#pragma once

#include "support/TestPhotos.h"

#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace kalvio::test
{

class FuseFolder
{
public:
    FuseFolder()
    {
        std::filesystem::create_directory(backing());
        std::filesystem::create_directory(path());
        if (run({"bindfs", backing().string(), path().string()})) {
            mMounted = true;
        } else {
            mWhyNot = "bindfs cannot mount a FUSE folder here (not installed, or no /dev/fuse)";
        }
    }
    ~FuseFolder()
    {
        if (mMounted && !run({"fusermount", "-u", path().string()}) &&
            !run({"fusermount3", "-u", path().string()})) {
            run({"umount", path().string()});
        }
    }
    FuseFolder(const FuseFolder&) = delete;
    FuseFolder& operator=(const FuseFolder&) = delete;

    bool mounted() const { return mMounted; }
    const std::string& whyNot() const { return mWhyNot; }
    // The folder as programs see it, through FUSE.
    std::filesystem::path path() const { return mTemp.path() / "fuse"; }
    // The same files, seen directly.
    std::filesystem::path backing() const { return mTemp.path() / "backing"; }

private:
    // Runs a program found on PATH with `args`, its output dropped: whether
    // it exited with 0.
    static bool run(std::vector<std::string> args)
    {
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        const int spawned =
            ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            return false;
        }
        int status = 0;
        return ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }

    TempDir mTemp;
    bool mMounted = false;
    std::string mWhyNot;
};

} // namespace kalvio::test
