/*
 * Counts opens per path, and for each file identity how many open paths lead to it, so the
 * identity set holds a file while any of its names is open. closed lowers the count and, at zero,
 * drops the path and its share of the identity. replaceWith rebuilds from the system's list and
 * marks the set known.
 */
#include "core/journal/open_files.h"

namespace tarnwick {

void OpenFiles::opened(const std::string &path, const os::FileIdentity *identity)
{
    Entry &entry = m_entries[path];
    ++entry.opens;
    // a system whose listing tells no identity gives none
    if (identity == nullptr || *identity == os::FileIdentity {} || entry.identified)
        return;
    entry.identity = *identity;
    entry.identified = true;
    // The post-increment adds the identity to the set only for its first path.
    if (m_identityCount[*identity]++ == 0)
        m_identities.insert(*identity);
}

void OpenFiles::closed(const std::string &path)
{
    const auto found = m_entries.find(path);
    // Closing an unknown path, or one still opened elsewhere, changes nothing.
    if (found == m_entries.end() || --found->second.opens > 0)
        return;
    forgetIdentity(found->second);
    m_entries.erase(found);
}

void OpenFiles::forgetIdentity(const Entry &entry)
{
    if (!entry.identified)
        return;
    const auto count = m_identityCount.find(entry.identity);
    if (count != m_identityCount.end() && --count->second == 0) {
        m_identityCount.erase(count);
        m_identities.erase(entry.identity);
    }
}

void OpenFiles::replaceWith(const std::vector<os::OpenFile> &files)
{
    clear();
    for (const os::OpenFile &file : files)
        opened(file.path, &file.identity);
    // clear leaves m_unknown as it was; only replaceWith makes the set known.
    m_unknown = false;
}

void OpenFiles::clear()
{
    m_entries.clear();
    m_identityCount.clear();
    m_identities.clear();
}

std::vector<std::string> OpenFiles::paths() const
{
    std::vector<std::string> paths;
    paths.reserve(m_entries.size());
    for (const auto &[path, entry] : m_entries)
        paths.push_back(path);
    return paths;
}

} // namespace tarnwick
