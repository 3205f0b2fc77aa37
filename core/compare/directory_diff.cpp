/*
 * Pairs the directories of two snapshots by path and works out, for each current directory, which
 * files were added, removed and modified. SnapshotMatch is built first and fills both directions
 * at once. DirectoryDiffs computes a directory's difference the first time of() asks for it, keeps
 * it, and appends its file positions to one shared entries list that entry() reads. retimedOnly()
 * reads a range recorded by that same call, so it gives nothing before of() has run for the
 * directory.
 */
#include "core/compare/directory_diff.h"

namespace tarnwick {

namespace {

// Later to the second in local time. Equal file times are equal local times, so the conversion is only paid
// for files whose time changed.
bool isLater(FileTime now, FileTime before)
{
    return now != before && FileTimeToDate(now) > FileTimeToDate(before);
}

} // namespace

SnapshotMatch::SnapshotMatch(const Snapshot &previous, const Snapshot &current)
    : m_previousOf(current.directoryCount(), Snapshot::kNone)
    , m_currentOf(previous.directoryCount(), Snapshot::kNone)
{
    // parents come before their children
    for (std::uint32_t d = 0; d < current.directoryCount(); ++d) {
        if (current.state(d) == DirectoryState::Gone)
            continue;
        // A top directory is looked up with no parent. Any other is looked up under whatever its
        // parent matched, which is already set because parents come first.
        const std::uint32_t parentMatch = current.isTop(d) ? Snapshot::kNone : m_previousOf[current.parent(d)];
        const std::uint32_t match = previous.findSame(current, d, parentMatch);
        m_previousOf[d] = match;
        if (match != Snapshot::kNone)
            m_currentOf[match] = d;
    }
}

DirectoryDiffs::DirectoryDiffs(const Snapshot &previous, const Snapshot &current, const SnapshotMatch &match)
    : m_previous(previous)
    , m_current(current)
    , m_match(match)
    , m_differenceOf(current.directoryCount(), 0)
{
}

const Difference &DirectoryDiffs::of(std::uint32_t d)
{
    // m_differenceOf holds position + 1, so 0 means not yet computed. A later call returns the
    // stored difference without comparing again.
    if (m_differenceOf[d] != 0)
        return m_differences[m_differenceOf[d] - 1];
    Difference difference {};
    difference.added = static_cast<std::uint32_t>(m_entries.size());
    std::pair<std::uint32_t, std::uint32_t> retimed {Snapshot::kNone, Snapshot::kNone};
    // Carried or unchanged directories are not compared: all four bounds equal the size of
    // m_entries, so every range is empty, and the retimed range stays kNone.
    if ((m_current.flags(d) & (Snapshot::kCarried | Snapshot::kUnchanged)) != 0) {
        difference.removed = difference.modified = difference.end = difference.added;
    } else {
        const auto first = static_cast<std::uint32_t>(m_retimed.size());
        // The m_retimed entries are kept only when every name agreed side by side; otherwise they
        // are cut back to where they began.
        if (compareFiles(m_match.previousOf(d), d, difference))
            retimed = {first, static_cast<std::uint32_t>(m_retimed.size())};
        else
            m_retimed.resize(first);
    }
    m_retimedRanges.push_back(retimed);
    m_differences.push_back(difference);
    m_differenceOf[d] = static_cast<std::uint32_t>(m_differences.size());
    return m_differences.back();
}

std::optional<std::span<const std::uint32_t>> DirectoryDiffs::retimedOnly(std::uint32_t d) const
{
    if (m_differenceOf[d] == 0)
        return std::nullopt;
    const auto [first, end] = m_retimedRanges[m_differenceOf[d] - 1];
    if (first == Snapshot::kNone)
        return std::nullopt;
    return std::span<const std::uint32_t>(m_retimed).subspan(first, end - first);
}

bool DirectoryDiffs::compareFiles(std::uint32_t before, std::uint32_t now, Difference &difference)
{
    std::uint32_t j = m_previous.firstFile(before);
    const std::uint32_t previousEnd = m_previous.fileEnd(before);
    std::uint32_t i = m_current.firstFile(now);
    const std::uint32_t currentEnd = m_current.fileEnd(now);
    m_modified.clear();
    for (; i < currentEnd && j < previousEnd && m_current.fileName(i) == m_previous.fileName(j); ++i, ++j) {
        const FileTime time = m_current.fileTime(i);
        if (time == m_previous.fileTime(j))
            continue;
        m_retimed.push_back(i);
        if (isLater(time, m_previous.fileTime(j)))
            m_modified.push_back(i);
    }
    const bool sameNames = i == currentEnd && j == previousEnd;

    // Example: previous a, b, c against current a, b, d stops at c and d. d is not in the index of
    // {c}, so it is added; c stays unmatched, so it is removed, and sameNames is false.
    const std::uint32_t firstUnmatched = j;
    m_matched.assign(previousEnd - firstUnmatched, 0);
    // The index is built only when current files remain. When only previous files remain, they all
    // stay unmatched and are removed without a lookup.
    if (i < currentEnd)
        m_names.build(m_previous, firstUnmatched, previousEnd);
    for (; i < currentEnd; ++i) {
        const std::uint32_t found = m_names.find(m_current.fileName(i));
        if (found == Snapshot::kNone) {
            m_entries.push_back(i);
            continue;
        }
        m_matched[found - firstUnmatched] = 1;
        if (isLater(m_current.fileTime(i), m_previous.fileTime(found)))
            m_modified.push_back(i);
    }
    // Added, removed (previous positions) and modified follow one another, so the four bounds
    // split one contiguous run of m_entries.
    difference.removed = static_cast<std::uint32_t>(m_entries.size());
    for (j = firstUnmatched; j < previousEnd; ++j)
        if (!m_matched[j - firstUnmatched])
            m_entries.push_back(j);
    difference.modified = static_cast<std::uint32_t>(m_entries.size());
    m_entries.insert(m_entries.end(), m_modified.begin(), m_modified.end());
    difference.end = static_cast<std::uint32_t>(m_entries.size());
    return sameNames;
}

} // namespace tarnwick
