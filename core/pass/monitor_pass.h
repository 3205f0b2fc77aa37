#pragma once

#include "core/baseline/baseline.h"
#include "core/compare/change.h"
#include "core/exclude/exclusions.h"
#include "core/snapshot/snapshot.h"
#include "core/walk/snapshot_walk.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

class ChangeJournal;

struct PassResult {
    // Folders in list order; within a folder additions in new order, removals in previous order,
    // modifications in new order; each change once, however many listed folders hold the file.
    std::vector<Change> changes;
    std::vector<PassFailure> failures;
    bool cancelled = false;
    std::size_t filesSeen = 0;
    // What the pass changed, for the baseline the options gave to record once the pass's log lines are written;
    // nothing without one, or when the pass was cancelled.
    std::optional<BaselineChanges> baselineChanges;
};

// What the previous pass recorded: every directory of the listed trees once, whatever the number of listed
// folders that hold it. Keyed by path, so removing, clearing or reordering listed folders never makes one
// folder be compared with another's snapshot.
class SnapshotStore
{
public:
    SnapshotStore() = default;
    // What an earlier run recorded (a baseline loaded at start): the next pass compares with it. The journal knows
    // nothing of it, so that pass reads everything. Which exclusions it was recorded under is not kept with it:
    // the next pass compares only what the exclusions in use leave in, so an entry they leave out now never looks
    // removed.
    explicit SnapshotStore(Snapshot recorded)
        : m_snapshot(std::move(recorded))
    {
    }

    const Snapshot &snapshot() const { return m_snapshot; }

private:
    friend struct PassRunner;
    Snapshot m_snapshot;
    std::uint64_t m_stamp = 0; // which pass left it, unique in the process; 0 for none
    Exclusions m_exclusions; // what it was recorded without
};

struct PassOptions {
    // What changed since the last pass, so that only that is read; nothing: everything is read.
    ChangeJournal *journal = nullptr;
    // Every directory is read whatever the journal says ("Monitor Folder Now (Test)", and at least hourly: a
    // write through a shared memory map makes no report).
    bool walk = false;
    // The snapshot kept between runs: the pass takes what it changed from its own comparison, while both snapshots
    // are at hand (PassResult::baselineChanges). Its record of the store must be what the store holds.
    const Baseline *baseline = nullptr;
    // What to leave out of every listed tree; nothing: nothing is.
    std::shared_ptr<const ExclusionPatterns> exclusions = nullptr;
};

// One inspection of the listed folders (as the user listed them, with or without a trailing separator, in list
// order; duplicates and nesting allowed). Each directory below them is read at most once. Where a folder's tree
// was recorded before, the differences are reported, each change once, under the first listed folder whose tree
// holds it. A directory read for the first time (a listed folder never recorded, or a subfolder known to exist
// whose contents were never read) is recorded silently; a directory new to its recorded parent is reported with
// all its files added. A listed folder that is missing keeps its snapshot. A directory that exists but cannot be
// read keeps what the previous pass recorded below it, so its files do not look removed. Afterwards the store
// holds only what the listed folders need. A pass that is cancelled, or that throws, leaves the store as it was.
// Guided by a change journal where options give one, it reports exactly what the walk would.
//
// What the exclusion patterns leave out is neither read, watched, recorded nor reported; a listed folder they
// leave out of a listed folder above it is not inspected. When they leave out other entries than at the pass that
// left the store (other patterns, or the tops they are anchored to moved), the pass walks, so that nothing taken
// over was recorded under the old ones, and reports only what changed among the entries both leave in: entries
// left out now leave the store silently, and entries left in now that were left out are recorded silently.
PassResult RunMonitorPass(const std::vector<std::string> &folders, SnapshotStore &store,
                          const std::atomic<bool> *cancel = nullptr, const PassOptions &options = {});

// The listed folders each with a separator at the end, duplicates dropped, in list order.
std::vector<std::string> ListedFolders(const std::vector<std::string> &folders);

} // namespace tarnwick
