/*
 * Gathers the reports between two passes into Findings, keyed by a directory path joined with the
 * relative path below it. Each directory keeps at most 64 entry names, and all directories
 * together at most 32768; past either, the directory is marked all and its names are freed. A new
 * directory or arrival beyond the caller's bound makes the mark calls return false. take hands the
 * findings over and restarts the name count; clear is take with the result dropped.
 */
#include "core/journal/changed_directories.h"

#include "core/text/paths.h"

#include <algorithm>
#include <utility>

namespace tarnwick {

namespace {

// Entry names kept for one directory, and for all: past these the directory is read whole.
constexpr std::size_t kNamesPerDirectory = 64;
constexpr std::size_t kNames = 32768;

} // namespace

bool ChangedDirectories::markChanged(std::string_view directory, std::string_view below, std::string_view entry,
                                     bool listing, std::size_t bound)
{
    // An empty directory, such as parentOf gives for a path too short to have a parent, records
    // nothing but still returns true, so it never breaks every tree.
    if (directory.empty())
        return true;
    m_scratch.assign(directory);
    m_scratch.append(below);
    // The key joins both parts, so "/a/" with below "b/" files the entry under "/a/b/".
    auto found = m_findings.changed.find(m_scratch);
    if (found == m_findings.changed.end()) {
        // The bound limits only new directories; one already found always takes more reports.
        if (m_findings.changed.size() >= bound)
            return false;
        found = m_findings.changed.emplace(m_scratch, ChangedEntries {}).first;
    }
    ChangedEntries &changed = found->second;
    // Listing is sticky: once any report of the directory lists, it stays set.
    changed.listing = changed.listing || listing;
    if (changed.all)
        return true;
    // The cap is checked before the duplicate test, so with 64 names kept even a repeated name
    // turns the directory to all. Its names leave the global count before being dropped, and the
    // swap frees their capacity.
    if (entry.empty() || changed.names.size() >= kNamesPerDirectory || m_names >= kNames) {
        m_names -= changed.names.size();
        changed.all = true;
        std::vector<std::string>().swap(changed.names);
        return true;
    }
    if (std::find(changed.names.begin(), changed.names.end(), entry) == changed.names.end()) {
        changed.names.emplace_back(entry);
        ++m_names;
    }
    return true;
}

bool ChangedDirectories::markArrived(std::string_view directory, std::string_view name, std::size_t bound)
{
    m_scratch.assign(directory);
    m_scratch.append(name);
    // The trailing separator makes the key a directory path, as the other Findings keys are.
    m_scratch.push_back(kSeparator);
    if (m_findings.arrived.contains(m_scratch))
        return true;
    if (m_findings.arrived.size() >= bound)
        return false;
    m_findings.arrived.insert(m_scratch);
    return true;
}

Findings ChangedDirectories::take()
{
    m_names = 0;
    return std::exchange(m_findings, {});
}

void ChangedDirectories::clear()
{
    take(); // and dropped, with the memory of a burst
}

} // namespace tarnwick
