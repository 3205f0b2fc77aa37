#pragma once

#include "core/snapshot/snapshot.h"

namespace tarnwick {

// Whether the entries of the snapshot whose times can change with no report are as the snapshot recorded them:
// every marked file (a symbolic link to a file, a file with other names) with the same time and marks, and no
// symbolic link that led to no file leading to one now. Examines each once.
bool MarkedEntriesUnchanged(const Snapshot &snapshot);

// Whether one of the directory's symbolic links that led to no file (path: the directory's) leads to one now.
bool LatentLinkBecameFile(const Snapshot &snapshot, std::uint32_t d, const std::string &path);

} // namespace tarnwick
