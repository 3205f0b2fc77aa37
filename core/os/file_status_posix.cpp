/*
 * Both checks use stat, which follows links: a link to a folder counts as a folder.
 */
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

} // namespace tarnwick::os
