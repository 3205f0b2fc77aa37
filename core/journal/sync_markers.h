#pragma once

#include "core/journal/tree_roots.h"
#include "core/journal/watch_table.h"
#include "core/os/journal_source.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tarnwick {

// The markers a pass planted at the tops of its watched trees (JournalSource::plantMarker) and waits for: a tree is
// synchronised once its marker's report has been read. Under the journal's lock.
class SyncMarkers
{
public:
    // Plants a marker at the top of each listed tree that is watched, and expects its report.
    void plant(os::JournalSource &source, const TreeRoots &roots, const WatchTable &watches,
               const std::vector<std::string> &listed);
    void expect(const std::string &top, std::string name);
    // A report of the watch of the top named a marker. One planted before, or by another instance of the program,
    // proves nothing of this pass.
    void reported(const std::string &top, const std::string &name);
    bool waiting() const { return m_waiting > 0; }
    // The tops whose markers were not reported; forgets every marker.
    std::vector<std::string> takeMissing();

private:
    struct Awaited {
        std::string top;
        std::string name;
        bool reported = false;
    };
    std::vector<Awaited> m_awaited;
    std::size_t m_waiting = 0;
};

} // namespace tarnwick
