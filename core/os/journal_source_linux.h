#pragma once

// What the Linux source decides by rule, apart from the system, so that the rules can be checked.

#include <cstddef>

namespace tarnwick::os {

// How many folders this program may watch: half of the watches the user has left (limit: the system's most for
// the user; used: in all the user's processes, this one's included; held: the folders this program watches, two
// watches each).
std::size_t WatchShare(std::size_t limit, std::size_t used, std::size_t held);

// Whether a file system of the type (statfs's f_type) reports every change to inotify: local ones, whose changes
// all pass through this kernel. Network file systems, FUSE and anything unknown also change elsewhere, unreported.
bool ReportsEveryChange(long type);

} // namespace tarnwick::os
