#pragma once

// What the Windows source offers beyond SystemJournalSource: a buffer of another size, so that a burst of changes
// overflows it when a test needs it to.

#include "core/os/journal_source.h"

#include <cstddef>
#include <memory>

namespace tarnwick::os {

// ReadDirectoryChangesW with so many bytes for each watch's reports between two reads (SystemJournalSource gives
// 512 KiB); nothing when its events cannot be made.
std::unique_ptr<JournalSource> DirectoryChangesJournalSource(std::size_t bufferBytes);

} // namespace tarnwick::os
