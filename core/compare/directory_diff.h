#pragma once

#include "core/snapshot/name_index.h"
#include "core/snapshot/snapshot.h"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace tarnwick {

// Which directory of one snapshot has the path of a directory of the other, both ways.
class SnapshotMatch
{
public:
    SnapshotMatch(const Snapshot &previous, const Snapshot &current);
    // The previous directory with the path of current directory d, or kNone.
    std::uint32_t previousOf(std::uint32_t d) const { return m_previousOf[d]; }
    // The current directory with the path of previous directory before, or kNone.
    std::uint32_t currentOf(std::uint32_t before) const { return m_currentOf[before]; }

private:
    std::vector<std::uint32_t> m_previousOf;
    std::vector<std::uint32_t> m_currentOf;
};

// The files of one directory that were added, removed and modified: ranges of entries(), each in its snapshot's
// order (added and modified: positions in the current snapshot; removed: in the previous one).
struct Difference {
    std::uint32_t added;
    std::uint32_t removed;
    std::uint32_t modified;
    std::uint32_t end;
};

// Each directory's files against its previous record, compared once however many listed folders hold it.
class DirectoryDiffs
{
public:
    DirectoryDiffs(const Snapshot &previous, const Snapshot &current, const SnapshotMatch &match);

    const Difference &of(std::uint32_t d);
    std::uint32_t entry(std::uint32_t k) const { return m_entries[k]; }

    // What comparing a directory's files showed beyond its changes, for whoever records the pass: when they have
    // the names they had, in the same order, the positions of those whose time is another, later or not. Nothing
    // when their names differ, or the directory was not compared (not reported, carried or taken over).
    std::optional<std::span<const std::uint32_t>> retimedOnly(std::uint32_t d) const;

private:
    // Files matched side by side while the names agree, the rest through an index of the previous names. True when
    // every name agreed side by side; the positions with another time are then appended to m_retimed.
    bool compareFiles(std::uint32_t before, std::uint32_t now, Difference &difference);

    const Snapshot &m_previous;
    const Snapshot &m_current;
    const SnapshotMatch &m_match;
    std::vector<std::uint32_t> m_differenceOf; // per current directory: position in m_differences + 1, or 0
    std::vector<Difference> m_differences;
    // per difference: its range of m_retimed, or kNone where retimedOnly() gives nothing
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_retimedRanges;
    std::vector<std::uint32_t> m_retimed;
    std::vector<std::uint32_t> m_entries; // file positions of every difference
    std::vector<std::uint32_t> m_modified;
    std::vector<char> m_matched;
    NameIndex m_names;
};

} // namespace tarnwick
