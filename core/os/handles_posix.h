#pragma once

// The POSIX handles, for the os/ files of POSIX systems.

#include "core/os/unique_handle.h"

#include <dirent.h>
#include <unistd.h>

namespace tarnwick::os {

struct DescriptorTraits {
    using Handle = int;
    static int invalid() { return -1; }
    static bool valid(int fd) { return fd >= 0; }
    static void close(int fd) { ::close(fd); }
};
using FileDescriptor = UniqueHandle<DescriptorTraits>;

struct DirectoryStreamTraits {
    using Handle = DIR *;
    static DIR *invalid() { return nullptr; }
    static bool valid(DIR *dir) { return dir != nullptr; }
    static void close(DIR *dir) { ::closedir(dir); }
};
// A directory stream; closing it closes the descriptor it was opened on.
using DirectoryStream = UniqueHandle<DirectoryStreamTraits>;

} // namespace tarnwick::os
