#pragma once

// What the file system says of one path.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

namespace tarnwick::os {

// Which file or directory a path leads to: to tell a watched folder from another one put in its place, or one name
// of a file from another name of the same file.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;

    bool operator==(const FileIdentity &) const = default;
};

struct FileIdentityHash {
    std::size_t operator()(const FileIdentity &identity) const
    {
        return std::hash<std::uint64_t> {}(identity.file * 0x9E3779B97F4A7C15ULL ^ identity.device);
    }
};
using FileIdentities = std::unordered_set<FileIdentity, FileIdentityHash>;

// True when the path names an existing directory (following a symbolic link given as the path itself).
bool FolderExists(const std::string &path);

// True when the file system can tell the last-write time of the path; never reports.
bool FileAppears(const std::string &path);

} // namespace tarnwick::os
