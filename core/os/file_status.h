#pragma once

// What the file system says of one path.

#include <string>

namespace tarnwick::os {

// True when the path names an existing directory (following a symbolic link given as the path itself).
bool FolderExists(const std::string &path);

// True when the file system can tell the last-write time of the path; never reports.
bool FileAppears(const std::string &path);

} // namespace tarnwick::os
