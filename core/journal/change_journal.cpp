#include "core/journal/change_journal.h"

#include "core/snapshot/snapshot.h"
#include "core/text/paths.h"

#include <algorithm>
#include <cmath>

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

ChangeJournal::ChangeJournal(std::unique_ptr<os::JournalSource> source, std::chrono::milliseconds examinationCycle,
                             std::chrono::milliseconds markerWait)
    : m_source(std::move(source))
    , m_watches(*m_source)
    , m_markerWait(markerWait)
    , m_examinationCycle(examinationCycle)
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
        m_markersTaken.notify_all(); // a pass waiting for markers goes on at once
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
    m_open.clear();
    m_open.lose();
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
        const bool awaited = m_markers.waiting();
        drain();
        if (awaited)
            m_markersTaken.notify_all();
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
    std::unique_lock lock(m_mutex);
    start.open = !m_closed;
    if (!start.open)
        return start;
    // only a pass that may guide needs every report; a walk reads everything anyway
    const bool mayGuide = !walk && storeStamp != 0 && storeStamp == m_stamp;
    if (mayGuide)
        synchronise(lock, listed);
    start.open = !m_closed;
    if (!start.open) {
        m_markers.takeMissing();
        return start;
    }
    // What happened before this moment is queued now: inotify queues a report before the call returns, and a
    // marker's report comes after every report of the same watch before it.
    drain();
    if (mayGuide) {
        // its reports may not all have come: the tree walks, as after a lost report
        for (const std::string &top : m_markers.takeMissing())
            m_roots.breakHolding(top);
    }
    if (m_source->surroundingsChanged())
        m_intake.breakEverything();
    start.overflows = m_roots.overflows();
    start.stampMatches = storeStamp != 0 && storeStamp == m_stamp;
    try {
        start.findings = m_changed.take();
        start.reportsComplete = !walk && start.stampMatches && m_roots.allTrusted(*m_source);
        start.unchanged = start.reportsComplete && m_alwaysRead == 0 && start.findings.empty() && listed == m_listed;
        nameDependents(start.findings);
        // What was opened before the watches, or while reports of opening were lost, the system tells; a walk asks
        // it too, as a walk trusts no report.
        if (m_open.unknown() || walk || !start.stampMatches)
            m_open.replaceWith(m_source->filesOpenForWriting());
        start.openPaths = m_open.paths();
        start.openIdentities = m_open.identities();
        for (const std::string &path : start.openPaths)
            NameWritten(start.findings, path);
    } catch (...) {
        // what was taken went with the failure: the next pass trusts nothing
        m_stamp = 0;
        throw;
    }
    return start;
}

void ChangeJournal::nameDependents(Findings &findings) const
{
    // A report of an entry tells of the entries whose changes it reports: other names of a file, links to it. An
    // entry of a folder above names everything below it: a folder moved or deleted takes its files with it.
    std::vector<std::string> dependents;
    const auto addBelow = [&](const std::string &folder, const ChangedEntries *changed) {
        for (auto it = m_dependents.lower_bound(folder); it != m_dependents.end() && it->first.starts_with(folder);
             ++it) {
            const bool same = it->first.size() == folder.size();
            const std::string_view below = std::string_view(it->first).substr(folder.size());
            const std::string_view child = below.substr(0, below.find(kSeparator));
            for (const Coverage::Dependents &entry : it->second) {
                const std::string_view name = same ? std::string_view(entry.name) : child;
                if (changed == nullptr || changed->all ||
                    std::find(changed->names.begin(), changed->names.end(), name) != changed->names.end())
                    dependents.insert(dependents.end(), entry.paths.begin(), entry.paths.end());
            }
        }
    };
    for (const auto &[folder, changed] : findings.changed)
        addBelow(folder, &changed);
    for (const std::string &arrived : findings.arrived)
        addBelow(arrived, nullptr);
    for (const std::string &path : dependents)
        NameWritten(findings, path);
}

void ChangeJournal::synchronise(std::unique_lock<std::mutex> &lock, const std::vector<std::string> &listed)
{
    try {
        for (const std::string &top : listed) {
            if (!m_roots.isTop(top) || !m_watches.watched(top))
                continue; // it walks, and is watched anew
            os::Marker marker = m_source->plantMarker(top);
            // A top that takes no file (read-only, access denied) is guided unsynchronised: a change made just
            // before the pass is then reported a pass late, as no marker could tell. Walking it instead at every
            // pass would cost it its journal, and such trees are often large and seldom change (programs,
            // read-only media).
            if (marker.status == os::Marker::Status::Planted)
                m_markers.expect(top, std::move(marker.name));
        }
    } catch (...) {
        m_markers.takeMissing(); // the pass fails; the findings stay for the next
        throw;
    }
    // one bound for all the trees together; the reader takes the reports in meanwhile
    m_markersTaken.wait_for(lock, m_markerWait, [&] { return m_closed || !m_markers.waiting(); });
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

std::vector<std::uint32_t> ChangeJournal::commitPass(const Snapshot &current, std::vector<PassTree> trees,
                                                     const PassStart &pass, std::vector<std::string> listed,
                                                     std::uint64_t stamp)
{
    if (!pass.open)
        return {};
    const TreeCounts counts = CountTrees(current);
    std::vector<char> keepWatches(current.directoryCount(), 0);
    std::vector<char> covering(current.directoryCount(), 0); // by top: its tree reports every change
    // the walk started the trees in the order of the tops
    for (std::size_t i = 0; i < trees.size() && i < counts.tops.size(); ++i) {
        trees[i].directories = counts.directoriesBelow[counts.tops[i]];
        keepWatches[counts.tops[i]] = trees[i].watching;
        covering[counts.tops[i]] = trees[i].watching && !trees[i].failed;
    }
    std::vector<char> watched(current.directoryCount(), 0);
    for (std::uint32_t d = 0; d < current.directoryCount(); ++d)
        watched[d] = covering[counts.topOf[d]] && current.state(d) == DirectoryState::Recorded &&
            (current.flags(d) & Snapshot::kCarried) == 0;
    Coverage coverage = FindCoverage(current, watched);

    const std::lock_guard lock(m_mutex);
    if (m_closed)
        return {};
    m_dependents = std::move(coverage.dependents);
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
    return std::move(coverage.covered);
}

ChangeJournal::Slice ChangeJournal::examinationSlice(std::uint32_t files)
{
    const std::lock_guard lock(m_mutex);
    const auto now = std::chrono::steady_clock::now();
    Slice slice;
    if (m_examinedAt && files > 0) {
        const double share = std::chrono::duration<double>(now - *m_examinedAt) / m_examinationCycle;
        m_dueShare = std::min(m_dueShare + share * files, double(files));
        slice.count = static_cast<std::uint32_t>(std::floor(m_dueShare));
        m_dueShare -= slice.count;
        slice.first = m_examined % files;
        m_examined = static_cast<std::uint32_t>((std::uint64_t {slice.first} + slice.count) % files);
    }
    m_examinedAt = now;
    return slice;
}

void ChangeJournal::abandonPass()
{
    const std::lock_guard lock(m_mutex);
    m_stamp = 0;
}

} // namespace tarnwick
