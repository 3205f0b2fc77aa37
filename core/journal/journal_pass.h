#pragma once

// One pass's use of the change journal: RunMonitorPass makes one and gives it to the walk as its guide. It takes
// what the journal gathered since the last pass, tells the walk which trees and directories it may take over, adds
// the watches before the walk reads, and hands the journal the pass's outcome.

#include "core/journal/change_journal.h"
#include "core/walk/walk_guide.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

class JournalPass final : public WalkGuide
{
public:
    // Takes what the journal gathered since the store (its snapshot, under its stamp) was recorded, after reading
    // what is queued now, and examines the share of the files due again. walk: every directory is read (and
    // watched), whatever the journal says.
    JournalPass(ChangeJournal &journal, const Snapshot &snapshot, std::uint64_t storeStamp,
                const std::vector<std::string> &listed, bool walk);
    // A pass that did not commit (cancelled, failed) took the journal's findings with it: every tree walks next.
    ~JournalPass() override;
    JournalPass(const JournalPass &) = delete;
    JournalPass &operator=(const JournalPass &) = delete;

    // Nothing was reported since the snapshot was recorded, nothing of it must be read again, and the files whose
    // times change with no report (marked, open for writing) are as it recorded them: the store is current.
    bool current(const Snapshot &snapshot) const;
    // The unchanged store stays as it is.
    void keep() { m_committed = true; }

    std::uint32_t startTree(const std::string &path) override;
    bool guides(std::uint32_t tree) const override { return m_trees[tree].guided; }
    bool arrived(const std::string &path) const override { return m_start.findings.arrived.contains(path); }
    Guidance guide(const std::string &path) const override;
    void beforeRead(std::uint32_t tree, const std::string &path, bool top) override;
    void metNewName() override { m_newName = true; }
    const os::FileIdentities &openForWriting() const override { return m_start.openIdentities; }
    bool reportsComplete() const override { return m_start.reportsComplete && !m_walk; }

    // A new name was met while a tree was guided: a directory of it may hold the file unmarked, so everything walks.
    bool walkRequested() const;
    // From now on every tree is walked in full; the walk starts again.
    void walkEverything();

    // The pass recorded current (the store's next state, under the stamp) from the listed folders, without what the
    // exclusions leave out. Gives the marked files of current whose every change is reported elsewhere
    // (os::kCovered), positions ascending.
    std::vector<std::uint32_t> commit(const Snapshot &current, std::uint64_t stamp, const Exclusions &exclusions);

private:
    ChangeJournal &m_journal;
    std::vector<std::string> m_listed;
    bool m_walk;
    ChangeJournal::PassStart m_start;
    ChangeJournal::WatchBudget m_budget; // guarded by the journal's lock
    std::vector<PassTree> m_trees;
    bool m_committed = false;
    bool m_newName = false;
};

} // namespace tarnwick
