#include "core/journal/watch_table.h"

#include <algorithm>

namespace tarnwick {

namespace {

// The number of watches in use is counted again after this long: other programs take and give back theirs.
constexpr std::chrono::seconds kLimitAge {60};

} // namespace

void WatchTable::attach(const std::string &path, int watch)
{
    const auto found = m_watchOf.find(path);
    if (found != m_watchOf.end()) {
        if (found->second == watch)
            return;
        detach(path); // the path leads to another directory now
    }
    m_watchOf.emplace(path, watch);
    m_pathsOf[watch].push_back(path);
}

void WatchTable::detach(const std::string &path)
{
    const auto found = m_watchOf.find(path);
    if (found == m_watchOf.end())
        return;
    const int watch = found->second;
    m_watchOf.erase(found);
    const auto paths = m_pathsOf.find(watch);
    if (paths == m_pathsOf.end())
        return;
    std::erase(paths->second, path);
    if (paths->second.empty()) {
        m_pathsOf.erase(paths);
        m_deleted.erase(watch);
        m_source.unwatch(watch);
    }
}

void WatchTable::dropAll()
{
    for (const auto &[watch, paths] : m_pathsOf)
        m_source.unwatch(watch);
    m_pathsOf.clear();
    m_watchOf.clear();
    m_deleted.clear();
}

void WatchTable::ended(int watch)
{
    const auto found = m_pathsOf.find(watch);
    if (found == m_pathsOf.end())
        return;
    m_deleted.erase(watch);
    for (const std::string &path : found->second)
        m_watchOf.erase(path);
    m_pathsOf.erase(found);
}

os::WatchResult WatchTable::watch(const std::string &path, bool top, bool renew)
{
    if (renew)
        detach(path);
    const os::WatchResult result = m_source.watch(path, top);
    if (result.watch >= 0)
        attach(path, result.watch);
    return result;
}

std::size_t WatchTable::limit(Budget &budget)
{
    if (budget.limit)
        return *budget.limit;
    const auto now = std::chrono::steady_clock::now();
    if (!m_limitCounted || budget.recount || now - *m_limitCounted >= kLimitAge) {
        m_limit = m_source.watchLimit(size());
        m_limitCounted = now;
    }
    budget.limit = m_limit;
    return m_limit;
}

const std::vector<std::string> *WatchTable::pathsOf(int watch) const
{
    const auto found = m_pathsOf.find(watch);
    return found == m_pathsOf.end() ? nullptr : &found->second;
}

std::vector<std::string> WatchTable::paths() const
{
    std::vector<std::string> paths;
    paths.reserve(m_watchOf.size());
    for (const auto &[path, watch] : m_watchOf)
        paths.push_back(path);
    return paths;
}

void WatchTable::watchForRead(PassTree &tree, const std::string &path, bool top, Budget &budget)
{
    if (!top && !m_source.watchesEachDirectory())
        return; // the top's watch covers it
    if (!watched(path) && size() >= limit(budget)) {
        tree.watching = false;
        tree.failed = true;
        return;
    }
    // A top walked in full gets a new watch: a folder deleted while watched may stay, pending, for as long as it is
    // held (Wine tells no one), and the walk that follows covers the moment without one.
    const os::WatchResult result = watch(path, top, top && !tree.guided);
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

bool WatchTable::roomForTree(std::size_t directories, bool watchedBefore, Budget &budget)
{
    if (directories == 0)
        return true;
    budget.recount = true;
    const std::size_t mine = watchedBefore ? directories : 0;
    const std::size_t otherTrees = size() > mine ? size() - mine : 0;
    return otherTrees + directories <= limit(budget);
}

} // namespace tarnwick
