#include "core/pass/monitor_pass.h"

#include "core/compare/snapshot_compare.h"
#include "core/journal/journal_pass.h"
#include "core/os/memory.h"
#include "core/text/paths.h"
#include "core/walk/excluded_entries.h"

#include <optional>
#include <unordered_set>

namespace tarnwick {

namespace {

// Which pass left a store: unique in the process, never 0.
std::uint64_t NextStamp()
{
    static std::atomic<std::uint64_t> last {0};
    return ++last;
}

bool Cancelled(const std::atomic<bool> *cancel)
{
    return cancel != nullptr && cancel->load();
}

// The listed trees as they are now, guided by the journal's pass where there is one. A linked file met where the
// journal's reports may not tell everything makes the pass walk everything instead.
std::optional<Snapshot> Record(const std::vector<std::string> &listed, const Snapshot &previous,
                               std::vector<PassFailure> &failures, const std::atomic<bool> *cancel,
                               JournalPass *journal, const WalkExclusions &exclusions)
{
    std::optional<Snapshot> current = RecordSnapshot(listed, previous, failures, cancel, journal, exclusions);
    if (current && journal != nullptr && journal->walkRequested()) {
        journal->walkEverything();
        failures.clear();
        current = RecordSnapshot(listed, previous, failures, cancel, journal, exclusions);
    }
    return current;
}

// The changes among the entries that both the previous exclusions and these leave in: an entry left out before
// was never recorded, and one left out now is not recorded, so neither side can tell whether it changed.
std::vector<Change> CompareAcross(const Snapshot &previous, const Snapshot &current, const Exclusions &before,
                                  const Exclusions &now, const std::vector<std::string> &listed)
{
    const std::optional<Snapshot> previousKept = WithoutExcluded(previous, now);
    const std::optional<Snapshot> currentKept = WithoutExcluded(current, before);
    return CompareSnapshots(previousKept ? *previousKept : previous, currentKept ? *currentKept : current, listed);
}

} // namespace

std::vector<std::string> ListedFolders(const std::vector<std::string> &folders)
{
    std::vector<std::string> listed;
    listed.reserve(folders.size());
    std::unordered_set<std::string> seen;
    for (const std::string &folder : folders) {
        std::string normalized = WithTrailingSeparator(folder);
        if (seen.insert(normalized).second)
            listed.push_back(std::move(normalized));
    }
    return listed;
}

struct PassRunner {
    static PassResult run(const std::vector<std::string> &folders, SnapshotStore &store,
                          const std::atomic<bool> *cancel, const PassOptions &options)
    {
        // The new snapshot is built apart and takes the old one's place only at the end, so that a pass that is
        // cancelled or fails part-way leaves the store as it was and the next pass reports what this one missed.
        std::vector<std::string> listed = ListedFolders(folders);
        Exclusions exclusions(options.exclusions, listed);
        if (!exclusions.empty())
            std::erase_if(listed, [&](const std::string &folder) { return exclusions.excludes(folder); });
        // Other exclusions: what was taken over, or named by reports, was chosen under the old ones.
        const bool excludedOtherwise = !(exclusions == store.m_exclusions);
        const WalkExclusions walkExclusions {&exclusions, excludedOtherwise ? &store.m_exclusions : nullptr};
        PassResult result;
        std::optional<JournalPass> journal;
        if (options.journal != nullptr) {
            journal.emplace(*options.journal, store.m_snapshot, store.m_stamp, listed,
                            options.walk || excludedOtherwise);
            if (journal->current(store.m_snapshot)) {
                journal->keep();
                result.filesSeen = store.m_snapshot.fileCount();
                if (options.baseline != nullptr)
                    result.baselineChanges = options.baseline->changes(store.m_snapshot, store.m_snapshot);
                return result;
            }
        }
        JournalPass *guide = journal ? &*journal : nullptr;
        std::optional<Snapshot> current =
            Record(listed, store.m_snapshot, result.failures, cancel, guide, walkExclusions);
        if (current) {
            if (excludedOtherwise) {
                result.changes = CompareAcross(store.m_snapshot, *current, store.m_exclusions, exclusions, listed);
                // the baseline keeps the store as it is, entries left out or taken in silently included
                if (options.baseline != nullptr)
                    result.baselineChanges = options.baseline->changes(store.m_snapshot, *current);
            } else {
                SnapshotComparison comparison(store.m_snapshot, *current);
                result.changes = comparison.changes(listed);
                if (options.baseline != nullptr)
                    result.baselineChanges = options.baseline->changes(comparison);
            }
            result.filesSeen = current->fileCount();
        }
        if (!current || Cancelled(cancel))
            return PassResult {{}, {}, true, 0, std::nullopt};
        commit(store, current, guide, exclusions);
        store.m_exclusions = std::move(exclusions);
        return result;
    }

    // The store takes the new snapshot, and the journal learns which store its findings now describe.
    static void commit(SnapshotStore &store, std::optional<Snapshot> &current, JournalPass *journal,
                       const Exclusions &exclusions)
    {
        const std::uint64_t stamp = NextStamp();
        if (journal != nullptr)
            current->marks().setCovered(journal->commit(*current, stamp, exclusions));
        // swapped, not moved: a moved-to string keeps its old buffer when the new text is short
        std::swap(store.m_snapshot, *current);
        store.m_stamp = stamp;
        current.reset();
        os::ReleaseFreedMemory();
    }
};

PassResult RunMonitorPass(const std::vector<std::string> &folders, SnapshotStore &store,
                          const std::atomic<bool> *cancel, const PassOptions &options)
{
    return PassRunner::run(folders, store, cancel, options);
}

} // namespace tarnwick
