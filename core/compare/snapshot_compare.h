#pragma once

#include "core/compare/change.h"
#include "core/compare/directory_diff.h"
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

// The same comparison, kept once the changes are taken, so that what it found can serve again while both snapshots
// are at hand (the baseline kept between runs takes what the pass changed from it): which directory is which, and
// what each compared directory's files did.
class SnapshotComparison
{
public:
    SnapshotComparison(const Snapshot &previous, const Snapshot &current);
    ~SnapshotComparison();
    SnapshotComparison(const SnapshotComparison &) = delete;
    SnapshotComparison &operator=(const SnapshotComparison &) = delete;

    // What CompareSnapshots gives.
    std::vector<Change> changes(const std::vector<std::string> &folders);

    const Snapshot &previous() const { return m_previous; }
    const Snapshot &current() const { return m_current; }
    const SnapshotMatch &match() const { return m_match; }
    const DirectoryDiffs &diffs() const { return m_diffs; }

private:
    class Report;

    const Snapshot &m_previous;
    const Snapshot &m_current;
    SnapshotMatch m_match;
    DirectoryDiffs m_diffs;
};

} // namespace tarnwick
