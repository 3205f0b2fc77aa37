#pragma once

#include "core/journal/changed_directories.h"
#include "core/os/file_status.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

// What a pass finds at the journal at its start (ChangeJournal::beginPass).
struct JournalPassStart {
    bool open = false; // the journal was not closed
    bool stampMatches = false; // the store is the one the journal's last pass left
    std::uint64_t overflows = 0; // reports lost for every watch so far
    bool unchanged = false; // nothing reported and nothing must be read again
    bool reportsComplete = false; // every tree was watched without a break: every change since was reported
    Findings findings; // with the files open for writing named as written, while they are open
    std::vector<std::string> openPaths; // of the files open for writing
    os::FileIdentities openIdentities;
};

} // namespace tarnwick
