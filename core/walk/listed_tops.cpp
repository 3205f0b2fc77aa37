/*
 * Tracks which listed folders a walk has reached and picks the next ones that must start a walk of
 * their own. Paths are indexed by Snapshot::HashPath in a multimap, so meet finds candidates by
 * hash and confirms them by string. nextTops marks what it returns as met, so repeated calls
 * return each folder at most once.
 */
#include "core/walk/listed_tops.h"

#include "core/snapshot/snapshot.h"

#include <algorithm>

namespace tarnwick {

ListedTops::ListedTops(const std::vector<std::string> &folders)
    : m_folders(folders)
    , m_met(folders.size(), 0)
{
    for (std::uint32_t i = 0; i < folders.size(); ++i)
        m_byHash.emplace(Snapshot::HashPath(folders[i]), i);
}

std::vector<std::uint32_t> ListedTops::nextTops()
{
    std::vector<std::uint32_t> unmet;
    for (std::uint32_t i = 0; i < m_folders.size(); ++i)
        if (!m_met[i])
            unmet.push_back(i);
    // sorted, a folder's descendants follow it together
    std::vector<std::uint32_t> sorted = unmet;
    // After sorting by path, a folder that starts with the last kept folder's path is skipped:
    // with "/a/" and "/a/b/" both unmet, only "/a/" is a top.
    std::sort(sorted.begin(), sorted.end(),
              [&](std::uint32_t a, std::uint32_t b) { return m_folders[a] < m_folders[b]; });
    std::vector<char> top(m_folders.size(), 0);
    const std::string *holder = nullptr;
    for (const std::uint32_t i : sorted) {
        if (holder != nullptr && m_folders[i].starts_with(*holder))
            continue;
        top[i] = 1;
        holder = &m_folders[i];
    }
    // Filtering unmet rather than sorted keeps the result in list order.
    std::erase_if(unmet, [&](std::uint32_t i) { return !top[i]; });
    for (const std::uint32_t i : unmet)
        m_met[i] = 1;
    return unmet;
}

bool ListedTops::meet(const std::string &path, std::uint64_t hash)
{
    // Hash collisions are settled by comparing the paths, and a folder listed twice is marked met
    // under both indices.
    const auto [first, last] = m_byHash.equal_range(hash);
    bool listed = false;
    for (auto it = first; it != last; ++it) {
        if (m_folders[it->second] == path) {
            m_met[it->second] = 1;
            listed = true;
        }
    }
    return listed;
}

} // namespace tarnwick
