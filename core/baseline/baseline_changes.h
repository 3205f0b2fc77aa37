#pragma once

#include "core/baseline/baseline_format.h"
#include "core/snapshot/snapshot.h"

namespace tarnwick {
class SnapshotComparison;
}

namespace tarnwick::baseline {

// The changes from previous to current. A directory flagged kUnchanged (taken over as the pass before recorded
// it) is not compared. Gives whole when they would not fit the room. With the pass's comparison of the two, what it
// already found is not looked for again: which directory is which, and which files only took another time.
PassChanges ChangesBetween(const Snapshot &previous, const Snapshot &current, const Room &room,
                           const SnapshotComparison *comparison = nullptr);

} // namespace tarnwick::baseline
