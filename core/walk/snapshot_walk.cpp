// Recording the listed trees: one breadth-first walk over all of them, each directory read once.

#include "core/walk/snapshot_walk.h"

#include "core/walk/directory_reader.h"
#include "core/walk/directory_recorder.h"
#include "core/walk/excluded_entries.h"
#include "core/walk/listed_tops.h"
#include "core/walk/marked_entries.h"
#include "core/walk/read_hint.h"

#include <deque>
#include <optional>

namespace tarnwick {

namespace {

class Walk
{
public:
    Walk(const std::vector<std::string> &folders, const Snapshot &previous, std::vector<PassFailure> &failures,
         const std::atomic<bool> *cancel, WalkGuide *guide, const WalkExclusions &exclusions)
        : m_previous(previous)
        , m_cancel(cancel)
        , m_guide(guide)
        , m_tops(folders)
        , m_recorder(previous, failures, guide, m_tops, exclusions)
    {
        if (!folders.empty())
            m_recorder.current().reserveLike(previous);
    }

    bool run()
    {
        // Folders listed below another listed folder are met by its walk. Those that are not (below a symbolic
        // link, or below a directory that could not be read) start a walk of their own afterwards.
        for (std::vector<std::uint32_t> tops = m_tops.nextTops(); !tops.empty(); tops = m_tops.nextTops()) {
            for (const std::uint32_t i : tops) {
                const std::string &path = m_tops.folder(i);
                m_recorder.addTop(path, m_guide != nullptr ? m_guide->startTree(path) : 0);
            }
            if (!walkLevels())
                return false;
        }
        m_recorder.current().finish();
        return true;
    }

    Snapshot take() { return std::move(m_recorder.current()); }

private:
    bool cancelled() const { return m_cancel != nullptr && m_cancel->load(); }

    // Walks level by level from the directories added last, until no level is left.
    bool walkLevels()
    {
        Snapshot &current = m_recorder.current();
        std::vector<std::string> paths = m_recorder.takeAddedPaths();
        std::uint32_t levelBegin = current.directoryCount() - static_cast<std::uint32_t>(paths.size());
        while (levelBegin < current.directoryCount()) {
            if (cancelled())
                return false;
            const std::uint32_t levelEnd = current.directoryCount();
            if (!walkLevel(levelBegin, levelEnd, paths))
                return false;
            paths = m_recorder.takeAddedPaths();
            levelBegin = levelEnd;
        }
        return true;
    }

    bool walkLevel(std::uint32_t levelBegin, std::uint32_t levelEnd, const std::vector<std::string> &paths)
    {
        DirectoryReader reader(readRequests(levelBegin, levelEnd, paths), os::ReadOptions {true, true}, m_cancel,
                               [guide = m_guide](const ReadRequest &request) {
                                   guide->beforeRead(request.tree, request.path, request.followLink);
                               });
        for (std::uint32_t d = levelBegin; d < levelEnd; ++d) {
            const std::string &path = paths[d - levelBegin];
            m_recorder.current().beginDirectory();
            switch (m_recorder.pending(d).step) {
            case Step::CarryOver:
                m_recorder.carryOver(d, path, true);
                continue;
            case Step::TakeOver:
                m_recorder.takeOver(d, path);
                continue;
            case Step::Reexamine:
                if (!m_recorder.reexamine(d, path)) // something else than written files: the directory is read whole
                    readWhole(d, path);
                continue;
            case Step::Read:
            case Step::ReadNamed:
                break;
            }
            std::optional<os::DirectoryContents> contents = reader.next();
            if (!contents)
                return false;
            m_recorder.record(d, path, *contents);
        }
        return true;
    }

    void readWhole(std::uint32_t d, const std::string &path)
    {
        std::optional<UnexaminedWhenExcluded> unexamined;
        if (const ExclusionPatterns *patterns = m_recorder.patterns())
            unexamined.emplace(*patterns, m_recorder.relative(d, path), nullptr);
        os::DirectoryContents contents = os::ReadDirectory(
            path, os::ReadOptions {true, true}, m_recorder.current().isTop(d), unexamined ? &*unexamined : nullptr);
        m_recorder.record(d, path, contents);
    }

    // Plans each directory of the level and asks for those that are listed, in level order.
    std::vector<ReadRequest> readRequests(std::uint32_t levelBegin, std::uint32_t levelEnd,
                                          const std::vector<std::string> &paths)
    {
        std::vector<ReadRequest> requests;
        m_hints.clear();
        m_unexamined.clear();
        for (std::uint32_t d = levelBegin; d < levelEnd; ++d) {
            Pending &pending = m_recorder.pending(d);
            const std::string &path = paths[d - levelBegin];
            if (pending.step == Step::CarryOver)
                continue;
            if (m_guide != nullptr && m_guide->guides(pending.tree))
                pending.step = plan(d, path);
            if (pending.step == Step::TakeOver || pending.step == Step::Reexamine)
                continue;
            os::KnownTimes *known = nullptr;
            if (pending.step == Step::ReadNamed)
                known = &m_hints.emplace_back(m_previous, pending.previous, *pending.names);
            if (const ExclusionPatterns *patterns = m_recorder.patterns())
                known = &m_unexamined.emplace_back(*patterns, m_recorder.relative(d, path), known);
            // Watched just before it is read, so that what changes after the read is reported; the reading threads
            // add the watches, each before its read: adding one costs the kernel about as much as reading a folder,
            // and so they overlap. A directory read for its named entries has been watched since its last read.
            const bool watch = m_guide != nullptr && pending.step == Step::Read;
            requests.push_back({path, m_recorder.current().isTop(d), known, watch, pending.tree});
        }
        return requests;
    }

    // In a tree the guide vouches for: the guide is asked only about a directory that the previous pass read at the
    // same place and that nothing above it carried over; anything else is read, as a walk would. A record with
    // marked files is never taken over as it is: they are examined again.
    Step plan(std::uint32_t d, const std::string &path)
    {
        const Snapshot &current = m_recorder.current();
        Pending &pending = m_recorder.pending(d);
        const std::uint32_t before = pending.previous;
        if (pending.arrived || before == Snapshot::kNone)
            return Step::Read;
        // in the same place as before: the same parent, or a top then and now
        if (current.isTop(d) ? !m_previous.isTop(before)
                             : m_previous.parent(before) != m_recorder.pending(current.parent(d)).previous)
            return Step::Read;
        // below a directory that could not be read now, a walk tries it all the same
        if (!current.isTop(d) && (current.flags(current.parent(d)) & Snapshot::kCarried) != 0)
            return Step::Read;
        if (m_previous.state(before) != DirectoryState::Recorded ||
            (m_previous.flags(before) & Snapshot::kCarried) != 0)
            return Step::Read; // not read at the last pass: read whenever it can be, as a walk would
        for (std::uint32_t child = m_previous.firstChild(before); child < m_previous.childEnd(before); ++child)
            if (m_previous.state(child) == DirectoryState::Gone)
                return Step::Read;
        if (LatentLinkBecameFile(m_previous, before, path))
            return Step::Read;
        const Guidance guidance = m_guide->guide(path);
        pending.names = guidance.names;
        if (guidance.step == Step::TakeOver) {
            for (const os::MarkedFile &marked : m_previous.markedFiles(before))
                if (MustExamine(marked, m_guide))
                    return Step::Reexamine;
        }
        return guidance.step;
    }

    const Snapshot &m_previous;
    const std::atomic<bool> *m_cancel;
    WalkGuide *m_guide;
    ListedTops m_tops;
    DirectoryRecorder m_recorder;
    std::deque<ReadHint> m_hints; // of the level being walked; a deque keeps their places
    std::deque<UnexaminedWhenExcluded> m_unexamined; // likewise
};

} // namespace

std::optional<Snapshot> RecordSnapshot(const std::vector<std::string> &folders, const Snapshot &previous,
                                       std::vector<PassFailure> &failures, const std::atomic<bool> *cancel,
                                       WalkGuide *guide, const WalkExclusions &exclusions)
{
    Walk walk(folders, previous, failures, cancel, guide, exclusions);
    if (!walk.run())
        return std::nullopt;
    return walk.take();
}

} // namespace tarnwick
