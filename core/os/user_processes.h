#pragma once

// What this user's processes hold: the inotify watches, the files open for writing.

#include "core/os/journal_source.h"

#include <cstddef>
#include <vector>

namespace tarnwick::os {

// The inotify watches this user holds in all its processes. Processes this user cannot look into are not counted;
// the kernel counts them, but they are rare (set-user-ID programs) and hold few.
std::size_t CountUserWatches();

// The regular files this user's processes hold open for writing, and the files loop devices are backed by.
std::vector<OpenFile> FilesOpenForWriting();

} // namespace tarnwick::os
