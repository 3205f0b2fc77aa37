/*
 * Sweeps the committed snapshot's directories once to find each one's top, each tree's directory
 * count and how many directories were not read now. It then lays the PassTree flags onto the tops
 * to choose the watches kept and the trees that cover, and gives FindCoverage the directories of
 * covering trees read at this pass.
 */
#include "core/journal/committed_trees.h"

namespace tarnwick {

CommittedTrees::CommittedTrees(const Snapshot &current, std::vector<PassTree> &trees)
    : m_current(current)
{
    // parents come before their children
    const std::uint32_t count = current.directoryCount();
    m_topOf.resize(count);
    std::vector<std::uint32_t> directoriesBelow(count, 0);
    std::vector<std::uint32_t> tops;
    for (std::uint32_t d = 0; d < count; ++d) {
        if (current.isTop(d))
            tops.push_back(d);
        // Because parents come first, m_topOf of the parent is already set when a child reads it.
        m_topOf[d] = current.isTop(d) ? d : m_topOf[current.parent(d)];
        ++directoriesBelow[m_topOf[d]];
        if (!readNow(d))
            ++m_alwaysRead;
    }
    m_keepWatches.assign(count, 0);
    std::vector<char> covering(count, 0); // by top: its tree reports every change
    // Trees and tops are paired by position, stopping at the shorter list.
    for (std::size_t i = 0; i < trees.size() && i < tops.size(); ++i) {
        trees[i].directories = directoriesBelow[tops[i]];
        m_keepWatches[tops[i]] = trees[i].watching;
        // A failed tree may keep its watch but never covers.
        covering[tops[i]] = trees[i].watching && !trees[i].failed;
    }
    std::vector<char> watched(count, 0);
    for (std::uint32_t d = 0; d < count; ++d)
        watched[d] = covering[m_topOf[d]] && readNow(d);
    m_coverage = FindCoverage(current, watched);
}

bool CommittedTrees::readNow(std::uint32_t d) const
{
    return m_current.state(d) == DirectoryState::Recorded && (m_current.flags(d) & Snapshot::kCarried) == 0;
}

bool CommittedTrees::keepsWatch(const std::string &path, bool eachDirectory) const
{
    const std::uint32_t d = m_current.find(path);
    // With per-directory watches any recorded directory may keep its watch; otherwise only a top.
    return d != Snapshot::kNone && (eachDirectory || m_current.isTop(d)) && m_keepWatches[m_topOf[d]] && readNow(d);
}

} // namespace tarnwick
