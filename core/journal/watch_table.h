#pragma once

#include "core/os/journal_source.h"

#include <cstddef>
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

    // A watch whose directory was deleted: its end, which follows, is explained.
    void markDeleted(int watch) { m_deleted.insert(watch); }
    bool deleted(int watch) const { return m_deleted.contains(watch); }

private:
    os::JournalSource &m_source;
    std::unordered_map<int, std::vector<std::string>> m_pathsOf; // by watch: the directories it covers
    std::unordered_map<std::string, int> m_watchOf; // by directory path
    std::unordered_set<int> m_deleted;
};

} // namespace tarnwick
