// What a pass changed, as the body of its block: the directories that differ from the directory with their path
// at the pass before, each as the edits of its listings.

#include "core/baseline/baseline_changes.h"
#include "core/baseline/baseline_format.h"
#include "core/baseline/encoding.h"

#include "core/compare/snapshot_compare.h"

#include <cstring>
#include <span>
#include <unordered_map>

namespace tarnwick::baseline {

namespace {

// Directory indexes stay below Snapshot::kNone - 1.
constexpr std::uint32_t kNotLooked = Snapshot::kNone - 1;

// The directory with the same path at the pass before, looked up once per directory and only for those compared:
// a directory's match is found from its parent's. The pass's comparison has them all but for those that vanished.
class Matcher
{
public:
    Matcher(const Snapshot &previous, const Snapshot &current, const SnapshotMatch *found)
        : m_previous(previous)
        , m_current(current)
        , m_found(found)
        , m_match(found != nullptr ? 0 : current.directoryCount(), kNotLooked)
    {
    }

    std::uint32_t match(std::uint32_t d)
    {
        if (m_found != nullptr) {
            if (m_current.state(d) != DirectoryState::Gone)
                return m_found->previousOf(d);
            // a vanished directory's parent was read, and is found
            const std::uint32_t parentMatch =
                m_current.isTop(d) ? Snapshot::kNone : m_found->previousOf(m_current.parent(d));
            return m_previous.findSame(m_current, d, parentMatch);
        }
        if (m_match[d] != kNotLooked)
            return m_match[d];
        m_chain.clear();
        for (std::uint32_t x = d;; x = m_current.parent(x)) {
            m_chain.push_back(x);
            if (m_current.isTop(x) || m_match[m_current.parent(x)] != kNotLooked)
                break;
        }
        for (auto x = m_chain.rbegin(); x != m_chain.rend(); ++x) {
            const std::uint32_t parentMatch = m_current.isTop(*x) ? Snapshot::kNone : m_match[m_current.parent(*x)];
            m_match[*x] = m_previous.findSame(m_current, *x, parentMatch);
        }
        return m_match[d];
    }

private:
    const Snapshot &m_previous;
    const Snapshot &m_current;
    const SnapshotMatch *m_found;
    std::vector<std::uint32_t> m_match;
    std::vector<std::uint32_t> m_chain;
};

// A directory's files or subdirectories in one snapshot.
struct Files {
    const Snapshot *snapshot = nullptr;
    std::uint32_t first = 0;
    std::uint32_t end = 0;

    static constexpr bool kTimed = true;
    std::uint32_t size() const { return end - first; }
    std::string_view name(std::uint32_t i) const { return snapshot->fileName(first + i); }
    FileTime time(std::uint32_t i) const { return snapshot->fileTime(first + i); }
};

struct Children {
    const Snapshot *snapshot = nullptr;
    std::uint32_t first = 0;
    std::uint32_t end = 0;

    static constexpr bool kTimed = false;
    std::uint32_t size() const { return end - first; }
    std::string_view name(std::uint32_t i) const { return snapshot->name(first + i); }
    FileTime time(std::uint32_t) const { return 0; }
};

Files filesOf(const Snapshot &snapshot, std::uint32_t d)
{
    return {&snapshot, snapshot.firstFile(d), snapshot.fileEnd(d)};
}

Children childrenOf(const Snapshot &snapshot, std::uint32_t d)
{
    return {&snapshot, snapshot.firstChild(d), snapshot.childEnd(d)};
}

std::uint8_t keptFlags(const Snapshot &snapshot, std::uint32_t d)
{
    return snapshot.flags(d) & ~Snapshot::kUnchanged;
}

// Whether two listings hold the same names in the same order. A snapshot keeps a directory's names back to back:
// where both listings' do lie so (their views say it), one comparison of those bytes does for all of them.
template<typename List>
bool sameNames(const List &a, const List &b)
{
    const std::uint32_t size = a.size();
    if (size != b.size())
        return false;
    if (size == 0)
        return true;
    const char *const aFirst = a.name(0).data();
    const char *const bFirst = b.name(0).data();
    std::size_t length = 0;
    for (std::uint32_t i = 0; i < size; ++i) {
        const std::string_view x = a.name(i);
        const std::string_view y = b.name(i);
        if (x.size() != y.size())
            return false;
        if (x.data() != aFirst + length || y.data() != bFirst + length) {
            for (; i < size; ++i)
                if (a.name(i) != b.name(i))
                    return false;
            break;
        }
        length += x.size();
    }
    return std::memcmp(aFirst, bFirst, length) == 0;
}

enum class Edit : std::uint8_t { Keep = 0, Drop = 1, Insert = 2 };

// Operations that turn one listing into another: what is common at both ends is kept, and in between each entry
// of the new listing is kept when the old one holds it further on (dropping what lies before it) or inserted.
// Listings come in the order the directory gives its entries, which an added or removed entry leaves alone.
// One script serves directory after directory, so that its buffers are made once.
template<typename List>
class Script
{
public:
    // The operations from before to after; true when after is before as it was.
    bool make(const List &before, const List &after)
    {
        m_before = before;
        m_after = after;
        m_operations.clear();
        m_times.clear();
        const std::uint32_t oldSize = before.size();
        const std::uint32_t newSize = after.size();
        std::uint32_t prefix = sameNames(before, after) ? oldSize : 0;
        while (prefix < oldSize && prefix < newSize && before.name(prefix) == after.name(prefix))
            ++prefix;
        std::uint32_t suffix = 0;
        while (suffix < oldSize - prefix && suffix < newSize - prefix &&
               before.name(oldSize - 1 - suffix) == after.name(newSize - 1 - suffix))
            ++suffix;
        keep(0, 0, prefix);
        middle(prefix, oldSize - suffix, newSize - suffix);
        keep(oldSize - suffix, newSize - suffix, suffix);
        return m_times.empty() && keepsAll();
    }

    // The operations from before to after, which has its names in the same order: only the times at the positions
    // retimed (of after's snapshot) are another. True when there are none.
    bool makeRetimed(const List &before, const List &after, std::span<const std::uint32_t> retimed)
    {
        m_before = before;
        m_after = after;
        m_operations.clear();
        m_times.clear();
        add(Edit::Keep, after.size(), 0);
        for (const std::uint32_t i : retimed)
            m_times.emplace_back(i - after.first, after.time(i - after.first));
        return m_times.empty();
    }

    // Every entry kept, whatever their times.
    bool keepsAll() const
    {
        return m_operations.empty() || (m_operations.size() == 1 && m_operations[0].edit == Edit::Keep);
    }
    std::size_t newTimes() const { return m_times.size(); }
    // Entries before.
    std::size_t size() const { return m_before.size(); }

    template<typename Out>
    void put(Out &out) const
    {
        PutVarint(out, m_operations.size());
        for (const Operation &operation : m_operations) {
            PutVarint(out, std::uint64_t {operation.count} << 2 | static_cast<std::uint8_t>(operation.edit));
            if (operation.edit != Edit::Insert)
                continue;
            for (std::uint32_t j = operation.from; j < operation.from + operation.count; ++j) {
                if constexpr (List::kTimed)
                    PutFile(out, m_after.name(j), m_after.time(j));
                else
                    PutName(out, m_after.name(j));
            }
        }
        if constexpr (List::kTimed) {
            PutVarint(out, m_times.size());
            std::uint32_t next = 0;
            for (const auto &[index, time] : m_times) {
                PutVarint(out, index - next);
                PutSigned(out, time);
                next = index + 1;
            }
        }
    }

private:
    struct Operation {
        Edit edit;
        std::uint32_t count;
        std::uint32_t from; // an insertion's first entry in the new listing
    };

    void middle(std::uint32_t begin, std::uint32_t oldEnd, std::uint32_t newEnd)
    {
        if (begin == oldEnd || begin == newEnd) {
            add(Edit::Drop, oldEnd - begin, 0);
            add(Edit::Insert, newEnd - begin, begin);
            return;
        }
        std::unordered_map<std::string_view, std::uint32_t> place;
        place.reserve(oldEnd - begin);
        for (std::uint32_t i = begin; i < oldEnd; ++i)
            place.emplace(m_before.name(i), i);
        std::uint32_t i = begin;
        for (std::uint32_t j = begin; j < newEnd; ++j) {
            const auto found = place.find(m_after.name(j));
            if (found == place.end() || found->second < i) {
                add(Edit::Insert, 1, j);
                continue;
            }
            add(Edit::Drop, found->second - i, 0);
            keep(found->second, j, 1);
            i = found->second + 1;
        }
        add(Edit::Drop, oldEnd - i, 0);
    }

    void keep(std::uint32_t from, std::uint32_t to, std::uint32_t count)
    {
        add(Edit::Keep, count, 0);
        for (std::uint32_t k = 0; k < count; ++k)
            if (m_before.time(from + k) != m_after.time(to + k))
                m_times.emplace_back(to + k, m_after.time(to + k));
    }

    void add(Edit edit, std::uint32_t count, std::uint32_t from)
    {
        if (count == 0)
            return;
        if (!m_operations.empty()) {
            Operation &last = m_operations.back();
            if (last.edit == edit && (edit != Edit::Insert || last.from + last.count == from)) {
                last.count += count;
                return;
            }
        }
        m_operations.push_back({edit, count, from});
    }

    List m_before;
    List m_after;
    std::vector<Operation> m_operations;
    std::vector<std::pair<std::uint32_t, FileTime>> m_times; // kept entries with another time
};

bool sameTops(const Snapshot &previous, const Snapshot &current,
              const std::vector<std::pair<std::uint32_t, std::uint32_t>> &tops)
{
    const auto before = PlacedTops(previous);
    if (!before || before->size() != tops.size())
        return false;
    for (std::size_t i = 0; i < tops.size(); ++i)
        if ((*before)[i].first != tops[i].first || previous.name((*before)[i].second) != current.name(tops[i].second))
            return false;
    return true;
}

template<typename Out>
void putWhole(Out &out, const Snapshot &snapshot, std::uint32_t d)
{
    const Files files = filesOf(snapshot, d);
    PutVarint(out, files.size());
    for (std::uint32_t i = 0; i < files.size(); ++i)
        PutFile(out, files.name(i), files.time(i));
    const Children children = childrenOf(snapshot, d);
    PutVarint(out, children.size());
    for (std::uint32_t i = 0; i < children.size(); ++i)
        PutName(out, children.name(i));
}

} // namespace

PassChanges ChangesBetween(const Snapshot &previous, const Snapshot &current, const Room &room,
                           const SnapshotComparison *comparison)
{
    PassChanges changes;
    changes.previousDirectories = previous.directoryCount();
    changes.previousFiles = previous.fileCount();
    changes.directories = current.directoryCount();
    changes.files = current.fileCount();
    if (&previous == &current)
        return changes;
    const auto tops = PlacedTops(current);
    if (!tops) {
        changes.whole = changes.differs = true;
        return changes;
    }
    StringOut out {changes.body};
    PutVarint(out, current.directoryCount());
    PutVarint(out, current.fileCount());
    PutVarint(out, tops->size());
    for (const auto &[place, top] : *tops) {
        PutVarint(out, place);
        PutName(out, current.name(top));
    }
    const std::vector<std::uint32_t> runs = UnchangedRuns(current);
    PutVarint(out, runs.size());
    for (const std::uint32_t run : runs)
        PutVarint(out, run);
    changes.differs = runs != UnchangedRuns(previous) || !sameTops(previous, current, *tops);

    const bool shared =
        comparison != nullptr && &comparison->previous() == &previous && &comparison->current() == &current;
    Matcher matcher(previous, current, shared ? &comparison->match() : nullptr);
    Script<Files> files;
    Script<Children> children;
    std::string path;
    std::string last;
    for (std::uint32_t d = 0; d < current.directoryCount(); ++d) {
        // taken over from the pass before as it was: nothing to compare
        if (current.flags(d) == Snapshot::kUnchanged && current.state(d) == DirectoryState::Recorded)
            continue;
        const std::uint32_t before = matcher.match(d);
        if (before != Snapshot::kNone) {
            const auto retimed = shared ? comparison->diffs().retimedOnly(d) : std::nullopt;
            const bool sameFiles = retimed ? files.makeRetimed(filesOf(previous, before), filesOf(current, d), *retimed)
                                           : files.make(filesOf(previous, before), filesOf(current, d));
            const bool sameChildren = children.make(childrenOf(previous, before), childrenOf(current, d));
            if (sameFiles && sameChildren && previous.state(before) == current.state(d) &&
                keptFlags(previous, before) == keptFlags(current, d))
                continue;
        }
        path.clear();
        current.appendPath(d, path);
        std::size_t shared = 0;
        while (shared < path.size() && shared < last.size() && path[shared] == last[shared])
            ++shared;
        PutVarint(out, shared);
        PutName(out, std::string_view(path).substr(shared));
        out.put(static_cast<char>(current.state(d)));
        out.put(static_cast<char>(keptFlags(current, d)));
        if (before == Snapshot::kNone) {
            out.put(0);
            putWhole(out, current, d);
        } else {
            out.put(1);
            files.put(out);
            children.put(out);
            changes.replayCost +=
                EditCost(files.keepsAll() && children.keepsAll(), files.newTimes(), files.size() + children.size());
        }
        std::swap(path, last);
        changes.differs = true;
        if (changes.body.size() > room.bytes || changes.replayCost > room.replay) {
            changes.body.clear();
            changes.whole = true;
            return changes;
        }
    }
    return changes;
}

} // namespace tarnwick::baseline
