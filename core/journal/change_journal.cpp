#include "core/journal/change_journal.h"

#include "core/snapshot/snapshot.h"
#include "core/text/paths.h"

#include <algorithm>

namespace tarnwick {

namespace {

using os::JournalEvent;

// The directory that holds an entry: the path up to and with its last separator.
std::string_view directoryOf(std::string_view path)
{
    const std::size_t cut = path.rfind(kSeparator);
    return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1);
}

std::string_view nameOf(std::string_view path)
{
    return path.substr(directoryOf(path).size());
}

// The parent of a directory path that ends with a separator.
std::string_view parentOf(std::string_view directory)
{
    if (directory.size() < 2)
        return {};
    return directoryOf(directory.substr(0, directory.size() - 1));
}

// The number of watches in use is counted again after this long: other programs take and give back theirs.
constexpr std::chrono::seconds kLimitAge {60};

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
        if (current.state(d) != DirectoryState::Recorded ||
            (current.flags(d) & (Snapshot::kCarried | Snapshot::kVolatile)) != 0)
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
            take(event);
    } catch (...) {
        // out of memory: what the reports said is lost, so nothing is trusted (breaking allocates nothing)
        breakEverything();
    }
    if (m_events.capacity() > 4096)
        std::vector<JournalEvent>().swap(m_events);
}

void ChangeJournal::take(const JournalEvent &event)
{
    using Kind = JournalEvent::Kind;
    if (event.kind == Kind::Lost && event.watch == JournalEvent::kEveryWatch) {
        breakEverything();
        return;
    }
    const std::vector<std::string> *paths = m_watches.pathsOf(event.watch);
    if (paths == nullptr)
        return; // a watch dropped here, or one not yet taken in: its directory is read after this anyway
    for (const std::string &path : *paths)
        takeFor(path, event);
    if (event.kind == Kind::SelfDeleted)
        m_watches.markDeleted(event.watch);
    else if (event.kind == Kind::WatchEnded)
        m_watches.ended(event.watch); // the system dropped it: nothing to give back
}

void ChangeJournal::takeFor(const std::string &path, const JournalEvent &event)
{
    using Kind = JournalEvent::Kind;
    const std::size_t bound = findingsBound();
    bool kept = true;
    switch (event.kind) {
    case Kind::Entry:
    case Kind::EntryWritten:
        kept =
            m_changed.markChanged(path, directoryOf(event.name), nameOf(event.name), event.kind == Kind::Entry, bound);
        break;
    case Kind::DirectoryArrived:
        kept = m_changed.markChanged(path, directoryOf(event.name), nameOf(event.name), true, bound) &&
            m_changed.markArrived(path, event.name, bound);
        break;
    case Kind::Self:
        kept = m_changed.markChanged(path, {}, {}, true, bound);
        break;
    case Kind::SelfDeleted:
    case Kind::SelfMoved:
        // below a top, the parent's watch reports it too; a top has no watched parent
        if (m_roots.contains(path))
            breakRootsHolding(path);
        kept = m_changed.markChanged(parentOf(path), {}, {}, true, bound);
        break;
    case Kind::WatchEnded:
    case Kind::Lost:
        if (event.kind == Kind::Lost || !m_watches.deleted(event.watch))
            breakRootsHolding(path);
        break;
    }
    if (!kept)
        breakEverything(); // more changed than the trees hold: walking them is cheaper than keeping count
}

std::size_t ChangeJournal::findingsBound() const
{
    return std::max(m_directories, m_watches.pathCount()) + 4096;
}

void ChangeJournal::breakRootsHolding(const std::string &path)
{
    for (auto &[top, root] : m_roots) {
        if (path.starts_with(top)) {
            root.trusted = false;
            ++root.breaks;
        }
    }
}

void ChangeJournal::breakEverything()
{
    ++m_overflows;
    for (auto &[top, root] : m_roots) {
        root.trusted = false;
        ++root.breaks;
    }
    // every tree walks: what changed where no longer matters
    m_changed.clear();
}

std::size_t ChangeJournal::watchLimit(WatchBudget &budget)
{
    if (budget.limit)
        return *budget.limit;
    const auto now = std::chrono::steady_clock::now();
    if (!m_limitKnown || budget.recount || now - m_limitCounted >= kLimitAge) {
        m_limit = m_source->watchLimit(m_watches.size());
        m_limitCounted = now;
        m_limitKnown = true;
    }
    budget.limit = m_limit;
    return m_limit;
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
        breakEverything();
    start.overflows = m_overflows;
    start.stampMatches = storeStamp != 0 && storeStamp == m_stamp;
    start.findings = m_changed.take();
    start.unchanged = !walk && start.stampMatches && m_alwaysRead == 0 && start.findings.empty() && listed == m_listed;
    for (auto it = m_roots.begin(); start.unchanged && it != m_roots.end(); ++it) {
        const Root &root = it->second;
        start.unchanged = root.trusted && root.identity && m_source->identify(it->first) == root.identity;
    }
    return start;
}

void ChangeJournal::startTree(PassTree &tree, const PassStart &pass, bool walk, WatchBudget &budget)
{
    const std::lock_guard lock(m_mutex);
    if (!pass.open || m_closed)
        return;
    Root &root = m_roots[tree.path];
    tree.breaksAtStart = root.breaks;
    const bool same = root.identity && m_source->identify(tree.path) == root.identity;
    if (root.identity && !same) {
        // the folder watched was renamed or deleted: it is let go at once, so that it can really go
        m_watches.detach(tree.path);
        root.identity.reset();
    }
    tree.guided = !walk && pass.stampMatches && root.trusted && same && m_overflows == pass.overflows;
    tree.watching = true;
    if (!tree.guided && root.directories > 0) {
        // a tree that would take more than its share of the watches is walked at every pass, unwatched
        budget.recount = true;
        const std::size_t mine = root.watched ? root.directories : 0;
        const std::size_t held = m_watches.size();
        const std::size_t otherTrees = held > mine ? held - mine : 0;
        tree.watching = otherTrees + root.directories <= watchLimit(budget);
    }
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
    if (!m_watches.watched(path) && m_watches.size() >= watchLimit(budget)) {
        tree.watching = false;
        tree.failed = true;
        return;
    }
    // A top walked in full gets a new watch: a folder deleted while watched may stay, pending, for as long as it is
    // held (Wine tells no one), and the walk that follows covers the moment without one.
    if (top && !tree.guided)
        m_watches.detach(path);
    const os::WatchResult result = m_source->watch(path, top);
    if (result.watch >= 0)
        m_watches.attach(path, result.watch);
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

void ChangeJournal::commitPass(const Snapshot &current, const std::vector<PassTree> &trees, const PassStart &pass,
                               std::vector<std::string> listed, std::uint64_t stamp)
{
    if (!pass.open)
        return;
    const TreeCounts counts = CountTrees(current);
    std::vector<char> keepWatches(current.directoryCount(), 0);

    const std::lock_guard lock(m_mutex);
    if (m_closed)
        return;
    std::unordered_map<std::string, Root> roots;
    for (std::size_t i = 0; i < trees.size() && i < counts.tops.size(); ++i) {
        const PassTree &tree = trees[i];
        const std::uint32_t top = counts.tops[i];
        Root root = m_roots[tree.path];
        root.trusted =
            tree.watching && !tree.failed && root.breaks == tree.breaksAtStart && m_overflows == pass.overflows;
        root.watched = tree.watching;
        root.directories = counts.directoriesBelow[top];
        if (tree.identity)
            root.identity = tree.identity;
        else if (!tree.guided)
            root.identity.reset();
        keepWatches[top] = tree.watching;
        roots[tree.path] = std::move(root);
    }
    m_roots = std::move(roots);

    // The watches of directories no longer listed go, and so do those of trees that walk unwatched and of
    // directories that could not be read (they are read, and watched again, at the next pass).
    const bool eachDirectory = m_source->watchesEachDirectory();
    for (const std::string &path : m_watches.paths()) {
        const std::uint32_t d = current.find(path);
        if (d == Snapshot::kNone || (!eachDirectory && !current.isTop(d)) || !keepWatches[counts.topOf[d]] ||
            current.state(d) != DirectoryState::Recorded || (current.flags(d) & Snapshot::kCarried) != 0)
            m_watches.detach(path);
    }

    m_directories = current.directoryCount();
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
