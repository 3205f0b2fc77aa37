#include "core/os/file_status.h"

#include <sys/stat.h>

namespace tarnwick::os {

bool FolderExists(const std::string &path)
{
    struct stat info {
    };
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FileAppears(const std::string &path)
{
    struct stat info {
    };
    return ::stat(path.c_str(), &info) == 0;
}

bool ExamineRegularFile(const std::string &path, FileTime &time, bool &hardLinked)
{
    struct stat info {
    };
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    time = static_cast<FileTime>(info.st_mtim.tv_sec);
    hardLinked = info.st_nlink > 1;
    return true;
}

} // namespace tarnwick::os
