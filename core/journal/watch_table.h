#pragma once

#include "core/journal/tree_roots.h"
#include "core/os/journal_source.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarnwick {

// Which directory each watch covers, both ways: several paths may lead to one directory (a listed folder and a
// link to it), and one watch then serves them all. A watch is given back to the source when its last path goes.
class WatchTable
{
public:
    explicit WatchTable(os::JournalSource &source)
        : m_source(source)
    {
    }

    // Maps a path to a watch, dropping it from the watch that held it before.
    void attach(const std::string &path, int watch);
    void detach(const std::string &path);
    void dropAll();
    // The system ended the watch: it is forgotten, with nothing to give back.
    void ended(int watch);

    // The paths a watch covers; nothing for a watch not held.
    const std::vector<std::string> *pathsOf(int watch) const;
    bool watched(const std::string &path) const { return m_watchOf.contains(path); }
    std::size_t size() const { return m_pathsOf.size(); }
    std::size_t pathCount() const { return m_watchOf.size(); }
    std::vector<std::string> paths() const;

    // Watches the directory (top: a listed folder, which may be reached through a symbolic link); renew: a watch
    // it holds is dropped first. The watch, whatever the status says, is kept under the path.
    os::WatchResult watch(const std::string &path, bool top, bool renew);

    // How many watches a pass may take: counted at most once a pass, afresh when a tree walks with watches.
    struct Budget {
        std::optional<std::size_t> limit;
        bool recount = false;
    };
    // How many watches this program may hold, counted again when the count is old or the budget asks.
    std::size_t limit(Budget &budget);

    // Whether a tree of so many directories (at its last pass; 0 when unknown), watched then or not, may be watched:
    // a tree that would take more than its share of the watches is walked at every pass, unwatched.
    bool roomForTree(std::size_t directories, bool watchedBefore, Budget &budget);
    // Watches a directory of the tree, watching, just before it is read (top: the tree's top); what fails tells the
    // tree whether it is still covered.
    void watchForRead(PassTree &tree, const std::string &path, bool top, Budget &budget);

    // A watch whose directory was deleted: its end, which follows, is explained.
    void markDeleted(int watch) { m_deleted.insert(watch); }
    bool deleted(int watch) const { return m_deleted.contains(watch); }

private:
    os::JournalSource &m_source;
    std::unordered_map<int, std::vector<std::string>> m_pathsOf; // by watch: the directories it covers
    std::unordered_map<std::string, int> m_watchOf; // by directory path
    std::unordered_set<int> m_deleted;
    std::size_t m_limit = 0;
    std::optional<std::chrono::steady_clock::time_point> m_limitCounted;
};

} // namespace tarnwick
