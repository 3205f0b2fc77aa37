#pragma once

// What the tests of guided passes tell of a pass.

#include "core/pass/monitor_pass.h"

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

namespace tarnwick::testing {

// The changes, one a line, for a failure message.
inline std::string Describe(const std::vector<Change> &changes)
{
    std::ostringstream text;
    for (const Change &change : changes)
        text << "  " << ActionText(change.kind) << " " << change.path << "\n";
    return text.str();
}

// Directories of a store that the pass that left it took over without reading them.
inline std::size_t TakenOver(const SnapshotStore &store)
{
    std::size_t count = 0;
    for (std::uint32_t d = 0; d < store.snapshot().directoryCount(); ++d)
        count += (store.snapshot().flags(d) & Snapshot::kUnchanged) != 0;
    return count;
}

} // namespace tarnwick::testing
