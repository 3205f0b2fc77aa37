#pragma once

#include "core/journal/changed_directories.h"
#include "core/snapshot/snapshot.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick {

// Which marked files of a snapshot need no examination at every pass, because every change of them is reported
// somewhere in the watched trees: a file whose every name lies in a watched folder (a write under any name reports
// there), a link to a file of a watched folder (a write of that file reports there). Each is examined when such a
// report names what changes it.
struct Coverage {
    std::vector<std::uint32_t> covered; // file positions, ascending
    // By folder (a path ending with a separator), in order: the entries whose reports tell of others, with the
    // others' paths.
    struct Dependents {
        std::string name;
        std::vector<std::string> paths;
    };
    std::map<std::string, std::vector<Dependents>> dependents;
};

// watched: per directory of the snapshot, whether every change in it is reported (its tree is watched without a
// break, and it was read at that pass).
Coverage FindCoverage(const Snapshot &snapshot, const std::vector<char> &watched);

// The entries whose reports tell of other entries' changes (Coverage::dependents), as the last pass found them.
class ReportedDependents
{
public:
    void replace(std::map<std::string, std::vector<Coverage::Dependents>> dependents)
    {
        m_byFolder = std::move(dependents);
    }
    // Names as written, in the findings, the entries whose changes the found entries report.
    void nameIn(Findings &findings) const;

private:
    std::map<std::string, std::vector<Coverage::Dependents>> m_byFolder;
};

} // namespace tarnwick
