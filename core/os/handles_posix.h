#pragma once

// The POSIX handles, for the os/ files of POSIX systems.

#include "core/os/unique_handle.h"

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

#include <dirent.h>
#include <unistd.h>

namespace tarnwick::os {

struct DescriptorTraits {
    using Handle = int;
    static int invalid() { return -1; }
    static bool valid(int fd) { return fd >= 0; }
    static bool close(int fd) { return ::close(fd) == 0; }
};
using FileDescriptor = UniqueHandle<DescriptorTraits>;

struct DirectoryStreamTraits {
    using Handle = DIR *;
    static DIR *invalid() { return nullptr; }
    static bool valid(DIR *dir) { return dir != nullptr; }
    static bool close(DIR *dir) { return ::closedir(dir) == 0; }
};
// A directory stream; closing it closes the descriptor it was opened on.
using DirectoryStream = UniqueHandle<DirectoryStreamTraits>;

// Appends what is left of the file to text. 0, or the errno of the read that failed (text is then cleared).
inline int ReadToEnd(int fd, std::string &text)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0)
            return 0;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            text.clear();
            return error;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace tarnwick::os
