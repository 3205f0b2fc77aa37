#pragma once

// What the file system says of one path.

#include "core/os/file_time.h"

#include <string>

namespace tarnwick::os {

// True when the path names an existing directory (following a symbolic link given as the path itself).
bool FolderExists(const std::string &path);

// True when the file system can tell the last-write time of the path; never reports.
bool FileAppears(const std::string &path);

// Examines one entry as a listing would: true when it is a regular file (not a link), with its last-write time and
// whether it has other names (hard links) than this one.
bool ExamineRegularFile(const std::string &path, FileTime &time, bool &hardLinked);

} // namespace tarnwick::os
