#include "core/journal/change_journal.h"

#include "core/journal/committed_trees.h"

#include "core/snapshot/snapshot.h"
#include "core/text/paths.h"

namespace tarnwick {

ChangeJournal::ChangeJournal(std::unique_ptr<os::JournalSource> source, std::chrono::milliseconds examinationCycle,
                             std::chrono::milliseconds markerWait)
    : m_source(std::move(source))
    , m_watches(*m_source)
    , m_markerWait(markerWait)
    , m_examination(examinationCycle)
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
        for (const os::JournalEvent &event : m_events)
            m_intake.take(event);
    } catch (...) {
        // out of memory: what the reports said is lost, so nothing is trusted (breaking allocates nothing)
        m_intake.breakEverything();
    }
    if (m_events.capacity() > 4096)
        std::vector<os::JournalEvent>().swap(m_events);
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
        m_dependents.nameIn(start.findings);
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

void ChangeJournal::synchronise(std::unique_lock<std::mutex> &lock, const std::vector<std::string> &listed)
{
    try {
        m_markers.plant(*m_source, m_roots, m_watches, listed);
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
    tree.watching = tree.guided ||
        m_watches.roomForTree(m_roots.lastDirectories(tree.path), m_roots.lastWatched(tree.path), budget);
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
    m_watches.watchForRead(tree, path, top, budget);
}

std::vector<std::uint32_t> ChangeJournal::commitPass(const Snapshot &current, std::vector<PassTree> trees,
                                                     const PassStart &pass, std::vector<std::string> listed,
                                                     std::uint64_t stamp, Exclusions exclusions)
{
    if (!pass.open)
        return {};
    CommittedTrees committed(current, trees);

    const std::lock_guard lock(m_mutex);
    if (m_closed)
        return {};
    m_dependents.replace(std::move(committed.coverage().dependents));
    m_roots.commit(trees, pass.overflows);
    // The watches of directories no longer listed go, and so do those of trees that walk unwatched and of
    // directories that could not be read (they are read, and watched again, at the next pass).
    const bool eachDirectory = m_source->watchesEachDirectory();
    for (const std::string &path : m_watches.paths())
        if (!committed.keepsWatch(path, eachDirectory))
            m_watches.detach(path);
    m_intake.setDirectories(current.directoryCount());
    m_intake.setExclusions(std::move(exclusions));
    m_alwaysRead = committed.alwaysRead();
    m_listed = std::move(listed);
    m_stamp = stamp;
    return std::move(committed.coverage().covered);
}

ChangeJournal::Slice ChangeJournal::examinationSlice(std::uint32_t files)
{
    const std::lock_guard lock(m_mutex);
    return m_examination.next(files, std::chrono::steady_clock::now());
}

void ChangeJournal::abandonPass()
{
    const std::lock_guard lock(m_mutex);
    m_stamp = 0;
}

} // namespace tarnwick
