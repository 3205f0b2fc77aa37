/*
 * Ties one walk to the journal. The constructor takes the findings through beginPass and, when
 * they guide the walk, names as written the files of this pass's examination share that changed
 * unreported. startTree and beforeRead forward to the journal with the pass's watch budget. commit
 * moves the trees and listed folders into the journal; the destructor abandons the findings unless
 * commit or keep ran.
 */
#include "core/journal/journal_pass.h"

#include "core/walk/marked_entries.h"

#include <algorithm>

namespace tarnwick {

JournalPass::JournalPass(ChangeJournal &journal, const Snapshot &snapshot, std::uint64_t storeStamp,
                         const std::vector<std::string> &listed, bool walk)
    : m_journal(journal)
    , m_listed(listed)
    , m_walk(walk)
    , m_start(journal.beginPass(storeStamp, listed, walk))
{
    // With a closed journal, another store or a full walk, examinationSlice is never called.
    if (!m_start.open || !m_start.stampMatches || walk)
        return;
    try {
        const ChangeJournal::Slice slice = journal.examinationSlice(snapshot.fileCount());
        for (const std::string &path : FilesChangedUnreported(snapshot, slice.first, slice.count)) {
            NameWritten(m_start.findings, path);
            // Any such file makes current() false.
            m_start.unchanged = false;
        }
    } catch (...) {
        // A throwing constructor runs no destructor, so the findings beginPass took must be given
        // back here.
        journal.abandonPass(); // the findings taken go with the failure
        throw;
    }
}

JournalPass::~JournalPass()
{
    // A pass begun on a closed journal has nothing to give back.
    if (!m_committed && m_start.open)
        m_journal.abandonPass();
}

std::uint32_t JournalPass::startTree(const std::string &path)
{
    PassTree tree;
    tree.path = path;
    m_journal.startTree(tree, m_start, m_walk, m_budget);
    m_trees.push_back(std::move(tree));
    // The index returned is the tree argument of guides and beforeRead.
    return static_cast<std::uint32_t>(m_trees.size() - 1);
}

Guidance JournalPass::guide(const std::string &path) const
{
    // No finding takes the directory over; all reads it whole; listing reads it with the named
    // entries; otherwise only the named entries are examined again.
    const auto found = m_start.findings.changed.find(path);
    if (found == m_start.findings.changed.end())
        return {Step::TakeOver};
    const ChangedEntries &changed = found->second;
    if (changed.all)
        return {Step::Read};
    return {changed.listing ? Step::ReadNamed : Step::Reexamine, &changed.names};
}

bool JournalPass::current(const Snapshot &snapshot) const
{
    return m_start.unchanged && MarkedEntriesUnchanged(snapshot, m_start.openIdentities) &&
        OpenEntriesUnchanged(snapshot, m_start.openPaths);
}

bool JournalPass::walkRequested() const
{
    // where every tree was walked, every name was met and marked
    return m_newName && std::any_of(m_trees.begin(), m_trees.end(), [](const PassTree &tree) { return tree.guided; });
}

void JournalPass::beforeRead(std::uint32_t tree, const std::string &path, bool top)
{
    m_journal.watchBeforeRead(m_trees[tree], path, top, m_budget);
}

void JournalPass::walkEverything()
{
    m_walk = true;
    m_newName = false;
    // Clearing the trees restarts startTree's indices at 0 for the new walk.
    m_trees.clear();
}

std::vector<std::uint32_t> JournalPass::commit(const Snapshot &current, std::uint64_t stamp,
                                               const Exclusions &exclusions)
{
    // The trees and listed folders are moved out, so commit can run only once.
    std::vector<std::uint32_t> covered =
        m_journal.commitPass(current, std::move(m_trees), m_start, std::move(m_listed), stamp, exclusions);
    m_committed = true;
    return covered;
}

} // namespace tarnwick
