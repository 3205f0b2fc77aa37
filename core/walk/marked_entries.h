#pragma once

#include "core/os/directory_listing.h"
#include "core/snapshot/snapshot.h"
#include "core/walk/walk_guide.h"

#include <string>
#include <vector>

namespace tarnwick {

// Whether the entries of the snapshot whose times can change with no report are as the snapshot recorded them:
// every marked file (a symbolic link to a file, a file with other names, one of a file open for writing) with the
// same time and marks, and no symbolic link that led to no file leading to one now. Examines each once.
bool MarkedEntriesUnchanged(const Snapshot &snapshot, const os::FileIdentities &openForWriting);

// Whether the files open for writing (full paths) that the snapshot records have the times it recorded.
bool OpenEntriesUnchanged(const Snapshot &snapshot, const std::vector<std::string> &paths);

// Whether a marked file of a record must be examined at a pass (guide: the pass's, or none): always, unless every
// change of it is reported elsewhere and the pass has every report.
bool MustExamine(const os::MarkedFile &marked, const WalkGuide *guide);

// The marks of an examined file, with kOpenForWriting where the file is open for writing.
std::uint8_t MarksOf(const os::ExaminedEntry &examined, const os::FileIdentities &openForWriting);

// The files first to first + count (wrapping round the snapshot's files) whose time is not the one recorded, or that
// are no file now, as full paths.
std::vector<std::string> FilesChangedUnreported(const Snapshot &snapshot, std::uint32_t first, std::uint32_t count);

// Whether one of the directory's symbolic links that led to no file (path: the directory's) leads to one now.
bool LatentLinkBecameFile(const Snapshot &snapshot, std::uint32_t d, const std::string &path);

} // namespace tarnwick
