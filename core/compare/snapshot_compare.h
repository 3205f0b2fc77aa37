#pragma once

#include "core/compare/change.h"
#include "core/snapshot/snapshot.h"

#include <string>
#include <vector>

namespace tarnwick {

// What changed between two snapshots, as seen from each listed folder (as ListedFolders gives them), in report
// order: folders in list order; within a folder additions in the current snapshot's order, removals in the
// previous one's, modifications in the current one's; each change once, however many listed folders hold the
// file. Each directory is compared once, however many listed folders hold it.
std::vector<Change> CompareSnapshots(const Snapshot &previous, const Snapshot &current,
                                     const std::vector<std::string> &folders);

} // namespace tarnwick
