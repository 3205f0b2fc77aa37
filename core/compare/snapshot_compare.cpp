// What changed between two snapshots, as each listed folder sees it, in report order.

#include "core/compare/snapshot_compare.h"

#include "core/compare/directory_diff.h"
#include "core/text/paths.h"

#include <utility>

namespace tarnwick {

namespace {

// How a listed folder sees a directory of its tree.
enum class View : std::uint8_t {
    Compare, // recorded before as part of this tree: its differences are reported
    New, // new to this tree: every file is added
    Silent, // recorded for the first time: nothing is reported
};

// What was already reported of a directory, so that overlapping trees report each change once.
enum Shown : std::uint8_t {
    kDifferenceShown = 1, // the additions (or removals, or modifications) that its comparison found
    kAllShown = 2, // every file, as added (or removed)
};

} // namespace

class SnapshotComparison::Report
{
public:
    Report(const Snapshot &previous, const Snapshot &current, const SnapshotMatch &match, DirectoryDiffs &diffs,
           std::vector<Change> &changes)
        : m_previous(previous)
        , m_current(current)
        , m_changes(changes)
        , m_match(match)
        , m_diffs(diffs)
        , m_viewOf(current.directoryCount(), 0)
        , m_view(current.directoryCount(), View::Silent)
        , m_addedShown(current.directoryCount(), 0)
        , m_modifiedShown(current.directoryCount(), 0)
        , m_removedShown(previous.directoryCount(), 0)
    {
    }

    // The changes of one listed folder's tree: additions as the tree is walked now, then removals as the previous
    // pass walked it, then modifications.
    void report(const std::string &folder)
    {
        const std::uint32_t root = m_current.find(folder);
        if (root == Snapshot::kNone)
            return;
        ++m_viewNumber;
        const std::uint32_t before = m_match.previousOf(root);
        const bool recorded = before != Snapshot::kNone && m_previous.state(before) == DirectoryState::Recorded;
        setView(root, recorded ? View::Compare : View::Silent);
        walkTree(root);
        for (const std::uint32_t d : m_order) {
            if (m_view[d] == View::New)
                reportAll(added(), d, d);
            else if (m_view[d] == View::Compare)
                reportDifference(added(), d, d);
        }
        if (recorded)
            reportRemovals(before);
        for (const std::uint32_t d : m_order)
            if (m_view[d] == View::Compare)
                reportDifference(modified(), d, d);
    }

private:
    // One kind of change: the snapshot its files are named from, what was shown of each directory there, and its
    // part of a directory's difference.
    struct Side {
        ChangeKind kind;
        const Snapshot &snapshot;
        std::vector<std::uint8_t> &shown;
        std::uint32_t Difference::*begin;
        std::uint32_t Difference::*end;
    };
    Side added() { return {ChangeKind::Added, m_current, m_addedShown, &Difference::added, &Difference::removed}; }
    Side removed()
    {
        return {ChangeKind::Removed, m_previous, m_removedShown, &Difference::removed, &Difference::modified};
    }
    Side modified()
    {
        return {ChangeKind::Modified, m_current, m_modifiedShown, &Difference::modified, &Difference::end};
    }

    // The tree as walked now, breadth first, each directory with its view.
    void walkTree(std::uint32_t root)
    {
        m_order.assign(1, root);
        for (std::size_t i = 0; i < m_order.size(); ++i) {
            const std::uint32_t d = m_order[i];
            for (std::uint32_t child = m_current.firstChild(d); child < m_current.childEnd(d); ++child) {
                if (m_current.state(child) == DirectoryState::Gone)
                    continue;
                setView(child, childView(d, child));
                m_order.push_back(child);
            }
        }
    }

    void setView(std::uint32_t d, View view)
    {
        m_viewOf[d] = m_viewNumber;
        m_view[d] = view;
    }

    bool inViewAs(std::uint32_t d, View view) const { return m_viewOf[d] == m_viewNumber && m_view[d] == view; }

    View childView(std::uint32_t parent, std::uint32_t child) const
    {
        // what was taken over is known to this tree only where the tree recorded it
        const bool carried = (m_current.flags(child) & Snapshot::kCarried) != 0;
        switch (m_view[parent]) {
        case View::Silent:
            return View::Silent;
        case View::New:
            return carried ? View::Silent : View::New;
        case View::Compare:
            break;
        }
        const std::uint32_t before = m_match.previousOf(child);
        if (before == Snapshot::kNone || m_previous.parent(before) != m_match.previousOf(parent))
            return carried ? View::Silent : View::New; // the recorded parent did not hold it
        if (m_previous.state(before) == DirectoryState::Recorded)
            return View::Compare;
        // known to exist, never read: new files only if it was new itself when first seen
        return (m_previous.flags(before) & Snapshot::kAppearedNew) != 0 ? View::New : View::Silent;
    }

    // The tree as the previous pass walked it, breadth first.
    void reportRemovals(std::uint32_t root)
    {
        m_previousOrder.assign(1, root);
        for (std::size_t n = 0; n < m_previousOrder.size(); ++n) {
            const std::uint32_t before = m_previousOrder[n];
            if (m_previous.state(before) != DirectoryState::Recorded)
                continue;
            const std::uint32_t now = m_match.currentOf(before);
            if (now != Snapshot::kNone && inViewAs(now, View::Compare))
                reportDifference(removed(), before, now);
            else
                reportAll(removed(), before, now);
            for (std::uint32_t child = m_previous.firstChild(before); child < m_previous.childEnd(before); ++child)
                if (m_previous.state(child) != DirectoryState::Gone)
                    m_previousOrder.push_back(child);
        }
    }

    // The side's part of the difference of the directory (now: the same directory in the current snapshot).
    void reportDifference(const Side &side, std::uint32_t directory, std::uint32_t now)
    {
        std::uint8_t &shown = side.shown[directory];
        if (shown != 0)
            return;
        const Difference &found = m_diffs.of(now);
        for (std::uint32_t k = found.*side.begin; k < found.*side.end; ++k)
            report(side.kind, side.snapshot, directory, m_diffs.entry(k));
        shown |= kDifferenceShown;
    }

    // Every file of the directory as the side's change, but those its difference already showed.
    void reportAll(const Side &side, std::uint32_t directory, std::uint32_t now)
    {
        std::uint8_t &shown = side.shown[directory];
        if (shown & kAllShown)
            return;
        std::uint32_t k = 0;
        std::uint32_t shownEnd = 0;
        if (shown & kDifferenceShown) {
            const Difference &found = m_diffs.of(now);
            k = found.*side.begin;
            shownEnd = found.*side.end;
        }
        for (std::uint32_t i = side.snapshot.firstFile(directory); i < side.snapshot.fileEnd(directory); ++i) {
            if (k < shownEnd && m_diffs.entry(k) == i) {
                ++k;
                continue;
            }
            report(side.kind, side.snapshot, directory, i);
        }
        shown |= kAllShown;
    }

    void report(ChangeKind kind, const Snapshot &snapshot, std::uint32_t directory, std::uint32_t file)
    {
        if (&snapshot != m_pathSnapshot || directory != m_pathDirectory) {
            m_path.clear();
            snapshot.appendPath(directory, m_path);
            m_pathSnapshot = &snapshot;
            m_pathDirectory = directory;
        }
        const std::size_t folderLength = m_path.size();
        m_path.append(snapshot.fileName(file));
        m_changes.push_back({kind, ShownPath(m_path)});
        m_path.resize(folderLength);
    }

    const Snapshot &m_previous;
    const Snapshot &m_current;
    std::vector<Change> &m_changes;
    const SnapshotMatch &m_match;
    DirectoryDiffs &m_diffs;
    std::vector<std::uint32_t> m_viewOf; // per current directory: the number of the last tree that met it
    std::vector<View> m_view;
    std::uint32_t m_viewNumber = 0;
    std::vector<std::uint8_t> m_addedShown;
    std::vector<std::uint8_t> m_modifiedShown;
    std::vector<std::uint8_t> m_removedShown; // per previous directory
    std::vector<std::uint32_t> m_order;
    std::vector<std::uint32_t> m_previousOrder;
    std::string m_path;
    const Snapshot *m_pathSnapshot = nullptr;
    std::uint32_t m_pathDirectory = Snapshot::kNone;
};

SnapshotComparison::SnapshotComparison(const Snapshot &previous, const Snapshot &current)
    : m_previous(previous)
    , m_current(current)
    , m_match(previous, current)
    , m_diffs(previous, current, m_match)
{
}

SnapshotComparison::~SnapshotComparison() = default;

std::vector<Change> SnapshotComparison::changes(const std::vector<std::string> &folders)
{
    std::vector<Change> changes;
    Report report(m_previous, m_current, m_match, m_diffs, changes);
    for (const std::string &folder : folders)
        report.report(folder);
    return changes;
}

std::vector<Change> CompareSnapshots(const Snapshot &previous, const Snapshot &current,
                                     const std::vector<std::string> &folders)
{
    return SnapshotComparison(previous, current).changes(folders);
}

} // namespace tarnwick
