#pragma once

#include "core/journal/coverage.h"
#include "core/journal/tree_roots.h"
#include "core/snapshot/snapshot.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

// What the snapshot a pass committed says of its trees, worked out before the journal's lock is taken: how many
// directories each tree holds, which watches stay, which directories must be read whatever reports say, and which
// marked files every change of which is reported elsewhere.
class CommittedTrees
{
public:
    // trees: in the order the walk started them, which is the order of the tops; each gets its directory count.
    CommittedTrees(const Snapshot &current, std::vector<PassTree> &trees);

    // Whether the watch of the directory stays: it is still listed, its tree keeps watching, and it was read.
    // eachDirectory: the system watches each directory, not a tree from its top.
    bool keepsWatch(const std::string &path, bool eachDirectory) const;
    // How many directories the next pass reads whatever the reports say (not read at this one).
    std::size_t alwaysRead() const { return m_alwaysRead; }
    Coverage &coverage() { return m_coverage; }

private:
    bool readNow(std::uint32_t d) const;

    const Snapshot &m_current;
    std::vector<std::uint32_t> m_topOf; // by directory
    std::vector<char> m_keepWatches; // by top
    std::size_t m_alwaysRead = 0;
    Coverage m_coverage;
};

} // namespace tarnwick
