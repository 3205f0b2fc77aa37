#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarnwick {

// What reports said of one directory's entries since the last pass.
struct ChangedEntries {
    bool all = false; // too many to keep, or the directory itself changed: every entry is examined
    bool listing = false; // an entry was created, removed or renamed: the directory lists other names
    std::vector<std::string> names; // the entries named, unless all
};

// What the reports between two passes add up to, per directory path (ending with a separator): the directories
// whose entries changed, and those that arrived with everything below them.
struct Findings {
    std::unordered_map<std::string, ChangedEntries> changed;
    std::unordered_set<std::string> arrived;

    bool empty() const { return changed.empty() && arrived.empty(); }
};

// The findings gathered as reports come, within bounds: past them, keeping count costs more than walking.
class ChangedDirectories
{
public:
    // The directory (and below it, a relative path ending with a separator) had the entry changed (listing: created,
    // removed or renamed); no entry: the directory itself, or any of its entries. False when past the bound.
    bool markChanged(std::string_view directory, std::string_view below, std::string_view entry, bool listing,
                     std::size_t bound);
    // The entry of the directory arrived, with everything below it. False when past the bound.
    bool markArrived(std::string_view directory, std::string_view name, std::size_t bound);

    // Hands over what was gathered, and starts afresh.
    Findings take();
    void clear();

private:
    Findings m_findings;
    std::size_t m_names = 0; // entry names kept in m_findings
    std::string m_scratch;
};

} // namespace tarnwick
