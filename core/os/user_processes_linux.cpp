/*
 * Walks /proc to find how many inotify watches the effective user's processes hold and which
 * regular files they hold open for writing. Both public functions go through
 * ForEachUserDescriptor, which visits each numeric /proc entry owned by the effective user and
 * then each entry of its fd folder. LinkTarget reads what a descriptor points at, and the
 * descriptor's fdinfo file gives its watches or its open flags. FilesOpenForWriting then adds the
 * files that loop devices under /sys/block are backed by.
 */
#include "core/os/user_processes.h"

#include "core/os/handles_posix.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>

namespace tarnwick::os {

namespace {

// Calls visit(process folder, descriptor folder stream, descriptor name) for every descriptor of this user's
// processes.
template<typename Visit>
void ForEachUserDescriptor(Visit &&visit)
{
    const uid_t user = ::geteuid();
    const DirectoryStream proc(::opendir("/proc"));
    if (!proc.valid())
        return;
    while (const dirent *process = ::readdir(proc.get())) {
        // Only entries whose names start with a digit are processes; others such as self are
        // skipped.
        if (process->d_name[0] < '0' || process->d_name[0] > '9')
            continue;
        struct stat owner {
        };
        // Ownership is taken from the owner of the process's /proc folder; a process that exits
        // after readdir fails the stat and is skipped.
        if (::fstatat(::dirfd(proc.get()), process->d_name, &owner, 0) != 0 || owner.st_uid != user)
            continue;
        const std::string base = std::string("/proc/") + process->d_name;
        const DirectoryStream fds(::opendir((base + "/fd").c_str()));
        if (!fds.valid())
            continue;
        while (const dirent *fd = ::readdir(fds.get())) {
            // Skips . and .., because descriptor entries are named by number.
            if (fd->d_name[0] != '.')
                visit(base, ::dirfd(fds.get()), fd->d_name);
        }
    }
}

std::string LinkTarget(int folder, const char *name)
{
    char target[4096];
    // readlinkat does not add a terminator, so the returned length bounds the string; a failed or
    // empty read gives an empty string, which matches none of the callers' checks.
    const ssize_t length = ::readlinkat(folder, name, target, sizeof target);
    return length <= 0 ? std::string() : std::string(target, static_cast<std::size_t>(length));
}

// Whether the descriptor's fdinfo says it was opened for writing.
bool OpenForWriting(const std::string &process, const char *descriptor)
{
    std::ifstream info(process + "/fdinfo/" + descriptor);
    std::string line;
    while (std::getline(info, line)) {
        if (line.starts_with("flags:")) {
            // The flags field is octal: for example, flags: 0100001 has access bits 1, which is
            // O_WRONLY, so the descriptor counts as writing.
            const long flags = std::strtol(line.c_str() + 6, nullptr, 8);
            return (flags & O_ACCMODE) != O_RDONLY;
        }
    }
    // A missing flags line, or an fdinfo that could not be opened, counts as not writing.
    return false;
}

void AddLoopBackingFiles(std::vector<OpenFile> &files)
{
    const DirectoryStream block(::opendir("/sys/block"));
    if (!block.valid())
        return;
    while (const dirent *device = ::readdir(block.get())) {
        if (!std::string_view(device->d_name).starts_with("loop"))
            continue;
        std::ifstream in(std::string("/sys/block/") + device->d_name + "/loop/backing_file");
        std::string path;
        if (!std::getline(in, path) || path.empty())
            continue;
        struct stat info {
        };
        // A backing file that no longer exists or is not a regular file is left out.
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            files.push_back({path, {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)}});
    }
}

} // namespace

std::size_t CountUserWatches()
{
    // each inotify descriptor's fdinfo lists its watches, one line each
    std::size_t count = 0;
    // One line buffer serves every descriptor visited.
    std::string line;
    ForEachUserDescriptor([&](const std::string &process, int folder, const char *descriptor) {
        // An inotify descriptor's link reads exactly anon_inode:inotify; any other descriptor is
        // ignored.
        if (LinkTarget(folder, descriptor) != "anon_inode:inotify")
            return;
        std::ifstream info(process + "/fdinfo/" + descriptor);
        while (std::getline(info, line))
            if (line.starts_with("inotify wd:"))
                ++count;
    });
    return count;
}

std::vector<OpenFile> FilesOpenForWriting()
{
    std::vector<OpenFile> files;
    ForEachUserDescriptor([&](const std::string &process, int folder, const char *descriptor) {
        const std::string target = LinkTarget(folder, descriptor);
        // Sockets, pipes and anonymous inodes have link targets that do not start with a slash, so
        // they are dropped here along with device and /proc files.
        if (!target.starts_with("/") || target.starts_with("/dev/") || target.starts_with("/proc/"))
            return;
        struct stat info {
        };
        // the file the descriptor holds, whatever became of its name
        if (::fstatat(folder, descriptor, &info, 0) != 0 || !S_ISREG(info.st_mode) ||
            !OpenForWriting(process, descriptor))
            return;
        files.push_back({target, {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)}});
    });
    // Backing files are appended after the process walk, with no check against files already
    // listed.
    AddLoopBackingFiles(files);
    return files;
}

} // namespace tarnwick::os
