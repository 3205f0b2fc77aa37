#include "core/journal/change_journal.h"

#include "core/snapshot/snapshot.h"
#include "core/text/paths.h"

#include <algorithm>

namespace tarnwick {

namespace {

using os::JournalEvent;

// What a committed pass's snapshot says of its trees: each directory's top, how many directories each top holds,
// and how many directories must be read whatever reports say. Parents come before their children.
struct TreeCounts {
    std::vector<std::uint32_t> topOf;
    std::vector<std::uint32_t> directoriesBelow;
    std::vector<std::uint32_t> tops; // in the order the walk started them
    std::size_t alwaysRead = 0;
};

TreeCounts CountTrees(const Snapshot &current)
{
    TreeCounts counts;
    counts.topOf.resize(current.directoryCount());
    counts.directoriesBelow.assign(current.directoryCount(), 0);
    for (std::uint32_t d = 0; d < current.directoryCount(); ++d) {
        if (current.isTop(d))
            counts.tops.push_back(d);
        counts.topOf[d] = current.isTop(d) ? d : counts.topOf[current.parent(d)];
        ++counts.directoriesBelow[counts.topOf[d]];
        if (current.state(d) != DirectoryState::Recorded || (current.flags(d) & Snapshot::kCarried) != 0)
            ++counts.alwaysRead;
    }
    return counts;
}

} // namespace

ChangeJournal::ChangeJournal(std::unique_ptr<os::JournalSource> source)
    : m_source(std::move(source))
    , m_watches(*m_source)
{
    m_source->surroundingsChanged(); // what later passes compare with
    m_reader = std::thread([this] { readLoop(); });
}

ChangeJournal::~ChangeJournal()
{
    close();
    const std::lock_guard lock(m_mutex);
    m_watches.dropAll();
}

std::shared_ptr<ChangeJournal> ChangeJournal::ForThisSystem()
{
    std::unique_ptr<os::JournalSource> source = os::SystemJournalSource();
    if (!source)
        return nullptr;
    return std::make_shared<ChangeJournal>(std::move(source));
}

void ChangeJournal::close()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_closed)
            return;
        m_closed = true;
        m_stamp = 0;
    }
    // the reader waits outside the lock, so it hears the interruption at once
    m_source->interrupt();
    if (m_reader.joinable())
        m_reader.join();
}

void ChangeJournal::forget()
{
    const std::lock_guard lock(m_mutex);
    m_watches.dropAll();
    m_roots.clear();
    m_changed.clear();
    m_stamp = 0;
    m_listed.clear();
}

std::size_t ChangeJournal::watchCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_watches.size();
}

void ChangeJournal::readLoop()
{
    while (m_source->wait()) {
        const std::lock_guard lock(m_mutex);
        if (m_closed)
            return;
        drain();
    }
}

void ChangeJournal::drain()
{
    try {
        m_events.clear();
        m_source->read(m_events);
        for (const JournalEvent &event : m_events)
            m_intake.take(event);
    } catch (...) {
        // out of memory: what the reports said is lost, so nothing is trusted (breaking allocates nothing)
        m_intake.breakEverything();
    }
    if (m_events.capacity() > 4096)
        std::vector<JournalEvent>().swap(m_events);
}

ChangeJournal::PassStart ChangeJournal::beginPass(std::uint64_t storeStamp, const std::vector<std::string> &listed,
                                                  bool walk)
{
    PassStart start;
    const std::lock_guard lock(m_mutex);
    start.open = !m_closed;
    if (!start.open)
        return start;
    // what happened before this moment is queued now: the kernel queues a report before the call returns
    drain();
    if (m_source->surroundingsChanged())
        m_intake.breakEverything();
    start.overflows = m_roots.overflows();
    start.stampMatches = storeStamp != 0 && storeStamp == m_stamp;
    start.findings = m_changed.take();
    start.unchanged = !walk && start.stampMatches && m_alwaysRead == 0 && start.findings.empty() &&
        listed == m_listed && m_roots.allTrusted(*m_source);
    return start;
}

void ChangeJournal::startTree(PassTree &tree, const PassStart &pass, bool walk, WatchBudget &budget)
{
    const std::lock_guard lock(m_mutex);
    if (!pass.open || m_closed)
        return;
    const bool mayGuide = !walk && pass.stampMatches && m_roots.overflows() == pass.overflows;
    if (m_roots.startTree(tree, mayGuide, *m_source))
        m_watches.detach(tree.path); // the folder watched was renamed or deleted: let go at once, so it can go
    tree.watching = tree.guided || mayWatch(tree, budget);
}

bool ChangeJournal::mayWatch(const PassTree &tree, WatchBudget &budget)
{
    // a tree that would take more than its share of the watches is walked at every pass, unwatched
    const std::size_t directories = m_roots.lastDirectories(tree.path);
    if (directories == 0)
        return true;
    budget.recount = true;
    const std::size_t mine = m_roots.lastWatched(tree.path) ? directories : 0;
    const std::size_t held = m_watches.size();
    const std::size_t otherTrees = held > mine ? held - mine : 0;
    return otherTrees + directories <= m_watches.limit(budget);
}

void ChangeJournal::watchBeforeRead(PassTree &tree, const std::string &path, bool top, WatchBudget &budget)
{
    const std::lock_guard lock(m_mutex);
    if (!tree.watching)
        return;
    if (m_closed) {
        tree.watching = false;
        return;
    }
    if (!top && !m_source->watchesEachDirectory())
        return; // the top's watch covers it
    if (!m_watches.watched(path) && m_watches.size() >= m_watches.limit(budget)) {
        tree.watching = false;
        tree.failed = true;
        return;
    }
    // A top walked in full gets a new watch: a folder deleted while watched may stay, pending, for as long as it is
    // held (Wine tells no one), and the walk that follows covers the moment without one.
    const os::WatchResult result = m_watches.watch(path, top, top && !tree.guided);
    switch (result.status) {
    case os::WatchStatus::Watched:
        if (top)
            tree.identity = result.identity;
        return;
    case os::WatchStatus::Vanished:
        // below the top, the parent's watch reports what became of it
        if (top)
            tree.failed = true;
        return;
    case os::WatchStatus::NoRoom:
    case os::WatchStatus::Unsupported:
        // the user's limit, or a file system that does not report everything: the tree walks unwatched, and
        // gives back what it took
        tree.watching = false;
        tree.failed = true;
        return;
    case os::WatchStatus::Failed:
        tree.failed = true;
        return;
    }
}

void ChangeJournal::commitPass(const Snapshot &current, std::vector<PassTree> trees, const PassStart &pass,
                               std::vector<std::string> listed, std::uint64_t stamp)
{
    if (!pass.open)
        return;
    const TreeCounts counts = CountTrees(current);
    std::vector<char> keepWatches(current.directoryCount(), 0);
    // the walk started the trees in the order of the tops
    for (std::size_t i = 0; i < trees.size() && i < counts.tops.size(); ++i) {
        trees[i].directories = counts.directoriesBelow[counts.tops[i]];
        keepWatches[counts.tops[i]] = trees[i].watching;
    }

    const std::lock_guard lock(m_mutex);
    if (m_closed)
        return;
    m_roots.commit(trees, pass.overflows);
    // The watches of directories no longer listed go, and so do those of trees that walk unwatched and of
    // directories that could not be read (they are read, and watched again, at the next pass).
    const bool eachDirectory = m_source->watchesEachDirectory();
    for (const std::string &path : m_watches.paths()) {
        const std::uint32_t d = current.find(path);
        if (d == Snapshot::kNone || (!eachDirectory && !current.isTop(d)) || !keepWatches[counts.topOf[d]] ||
            current.state(d) != DirectoryState::Recorded || (current.flags(d) & Snapshot::kCarried) != 0)
            m_watches.detach(path);
    }
    m_intake.setDirectories(current.directoryCount());
    m_alwaysRead = counts.alwaysRead;
    m_listed = std::move(listed);
    m_stamp = stamp;
}

void ChangeJournal::abandonPass()
{
    const std::lock_guard lock(m_mutex);
    m_stamp = 0;
}

} // namespace tarnwick
