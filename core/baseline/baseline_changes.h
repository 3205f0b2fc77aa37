#pragma once

#include "core/baseline/baseline_format.h"
#include "core/snapshot/snapshot.h"

namespace tarnwick::baseline {

// The changes from previous to current. A directory flagged kUnchanged (taken over as the pass before recorded
// it) is not compared. Gives whole when they would not fit the room.
PassChanges ChangesBetween(const Snapshot &previous, const Snapshot &current, const Room &room);

} // namespace tarnwick::baseline
