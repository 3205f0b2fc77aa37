#pragma once

#include "core/os/directory_listing.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class Exclusions;

// Called for every folder of a walk, on the calling thread, in breadth-first order. The visitor may take names
// out of contents.subfolders: those are not walked.
using FolderVisitor = std::function<void(const std::string &folder, os::DirectoryContents &contents)>;

// Walks the trees below the given folders (each ending with a separator) level by level: the folders
// themselves, then all their children (children of the first folder first, each in listing order), then the
// grandchildren, and so on. Each level is read on several threads and handed to the visitor in order.
// Returns false when cancelled (checked between directories).
bool WalkTree(const std::vector<std::string> &folders, bool recurse, const os::ReadOptions &options,
              const std::atomic<bool> *cancel, const FolderVisitor &visit);

struct EnumerationFailure {
    std::string folder;
    std::string description;
};

// Appends to the collection the subfolders of its entries, level by level (or only the direct ones when
// recurse is false), each the parent's path, the name and a separator. A subfolder whose name cannot be shown
// as it is (HasUnsafeChars) or whose path is over the platform's limit is left out with everything below it.
// An entry that does not exist stays but adds nothing; an entry that vanished or cannot be listed is taken
// out. Other failures leave the entry in place and come back to the caller. A subfolder the exclusions leave out
// (anchored to the outermost folder of theirs that holds it) is neither listed nor read, nor is anything below it.
std::vector<EnumerationFailure> GetSubDirectories2016(std::vector<std::string> &folders, bool recurse,
                                                      const std::atomic<bool> *cancel = nullptr,
                                                      const Exclusions *exclusions = nullptr);

} // namespace tarnwick
