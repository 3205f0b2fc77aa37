#pragma once

#include "core/exclude/exclusions.h"
#include "core/journal/changed_directories.h"
#include "core/journal/open_files.h"
#include "core/journal/sync_markers.h"
#include "core/journal/tree_roots.h"
#include "core/journal/watch_table.h"
#include "core/os/journal_source.h"

#include <cstddef>
#include <string>

namespace tarnwick {

// What the reports of the watches mean: the directories whose entries changed or that arrived go to the findings;
// a lost report, or a watch that ended unexplained, breaks the trust of the trees it covered; a marker's report
// synchronises its tree and is no change; a report of an entry the exclusions leave out is dropped as it comes.
// Called under the journal's lock.
class ReportIntake
{
public:
    ReportIntake(WatchTable &watches, ChangedDirectories &changed, TreeRoots &roots, OpenFiles &open,
                 SyncMarkers &markers)
        : m_watches(watches)
        , m_changed(changed)
        , m_roots(roots)
        , m_open(open)
        , m_markers(markers)
    {
    }

    void take(const os::JournalEvent &event);
    // Nothing the reports said can be trusted: every tree walks.
    void breakEverything();
    // How many directories the last pass recorded, for the bound of the findings.
    void setDirectories(std::size_t directories) { m_directories = directories; }
    // What the last pass left out. A pass under other exclusions walks, so reports dropped under these are never
    // missed.
    void setExclusions(Exclusions exclusions) { m_exclusions = std::move(exclusions); }

private:
    void takeFor(const std::string &path, const os::JournalEvent &event);
    void takeOpening(const std::string &entry, bool opened);
    bool leftOut(const std::string &path, const os::JournalEvent &event) const;
    std::size_t bound() const;

    WatchTable &m_watches;
    ChangedDirectories &m_changed;
    TreeRoots &m_roots;
    OpenFiles &m_open;
    SyncMarkers &m_markers;
    std::size_t m_directories = 0;
    Exclusions m_exclusions;
};

} // namespace tarnwick
