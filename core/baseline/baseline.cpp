/*
 * Keeps a snapshot in storage as a whole file followed by appended pass blocks, and tracks in
 * m_kept what that file is known to hold: the pass number, the counts, the total and base sizes,
 * and the replay cost and limit. load decodes the file and fills m_kept. changes decides whether
 * the next pass can be an appended block or needs a whole rewrite. record then appends the block
 * or rewrites the file. Any failed or partial write clears m_kept, so the next record rewrites the
 * whole file. BaselineStorage separates the file operations, and FolderFile with an empty path
 * stands for having no folder.
 */
#include "core/baseline/baseline.h"

#include "core/baseline/baseline_changes.h"

#include "core/compare/snapshot_compare.h"
#include "core/text/paths.h"

#include <algorithm>
#include <new>

namespace tarnwick {

namespace {

// The file in a folder; with no folder known (no home folder), nothing is kept and writing says why.
class FolderFile : public BaselineStorage
{
public:
    explicit FolderFile(std::string path)
        : m_path(std::move(path))
    {
    }

    const std::string &path() const override { return m_path; }
    os::FileContents read() override
    {
        // With no path, reading reports Absent, so load treats this as having no earlier snapshot
        // rather than as an error.
        return m_path.empty() ? os::FileContents {{os::FileProblem::Absent, {}}, {}} : os::ReadStateFile(m_path);
    }
    os::FileStatus replace(const std::function<std::string_view()> &nextChunk) override
    {
        return m_path.empty() ? noFolder() : os::ReplaceStateFile(m_path, nextChunk);
    }
    os::FileStatus append(std::uint64_t size, std::string_view bytes) override
    {
        return m_path.empty() ? noFolder() : os::AppendToStateFile(m_path, size, bytes);
    }
    // With no path, removal has nothing to delete and returns a default-constructed status instead
    // of noFolder's failure.
    os::FileStatus remove() override { return m_path.empty() ? os::FileStatus {} : os::RemoveStateFile(m_path); }

private:
    static os::FileStatus noFolder() { return {os::FileProblem::Failed, "no folder is known to keep it in"}; }

    std::string m_path;
};

// Problems with their own wording get a fixed phrase. None, Absent and Failed fall back to the
// status's own text.
std::string reasonOf(const os::FileStatus &status)
{
    switch (status.problem) {
    case os::FileProblem::Link:
        return "a symbolic link stands in its place";
    case os::FileProblem::Folder:
        return "a folder stands in its place";
    case os::FileProblem::NotFile:
        return "it is not a regular file";
    case os::FileProblem::OtherOwner:
        return "it belongs to another user";
    case os::FileProblem::NoSpace:
        return "the disk is full";
    case os::FileProblem::None:
    case os::FileProblem::Absent:
    case os::FileProblem::Failed:
        break;
    }
    return status.text;
}

// Setting both differs and whole makes record rewrite the full file. The four counts are still
// filled in for the caller.
BaselineChanges wholeFrom(const Snapshot &previous, const Snapshot &current)
{
    BaselineChanges changes;
    changes.previousDirectories = previous.directoryCount();
    changes.previousFiles = previous.fileCount();
    changes.directories = current.directoryCount();
    changes.files = current.fileCount();
    changes.differs = changes.whole = true;
    return changes;
}

} // namespace

std::unique_ptr<BaselineStorage> BaselineFileIn(const std::string &folder)
{
    // A folder gives the path folder plus separator plus "baseline". An empty folder gives an
    // empty path.
    return std::make_unique<FolderFile>(folder.empty() ? std::string() : WithTrailingSeparator(folder) + "baseline");
}

Baseline::Baseline(const std::string &folder)
    : Baseline(BaselineFileIn(folder))
{
}

Baseline::Baseline(std::unique_ptr<BaselineStorage> storage, std::uint64_t recordRoom)
    : m_storage(std::move(storage))
    , m_recordRoom(recordRoom)
{
}

BaselineLoad Baseline::load()
{
    // m_kept is cleared first so that any failed load leaves no state from an earlier file.
    m_kept.reset();
    BaselineLoad result;
    const auto unusable = [&](std::string_view reason) {
        result.problem = named("from the last run") + " could not be read: " + std::string(reason) +
            ". The next inspection records afresh.";
        return result;
    };
    try {
        const os::FileContents contents = m_storage->read();
        // A missing file is the first run: the result has no snapshot and no problem text.
        if (contents.status.problem == os::FileProblem::Absent)
            return result;
        if (!contents.status.ok())
            return unusable(reasonOf(contents.status));
        baseline::Decoded decoded = baseline::Decode(contents.bytes);
        if (!decoded.snapshot)
            return unusable(decoded.problem);
        m_kept = Kept {decoded.pass,
                       decoded.snapshot->directoryCount(),
                       decoded.snapshot->fileCount(),
                       decoded.size,
                       decoded.baseSize,
                       decoded.replayCost,
                       decoded.replayLimit};
        result.snapshot = std::move(decoded.snapshot);
    } catch (const std::bad_alloc &) {
        m_kept.reset();
        return unusable("there is not enough memory to read it");
    }
    return result;
}

BaselineChanges Baseline::changes(const Snapshot &previous, const Snapshot &current) const
{
    return changes(previous, current, nullptr);
}

BaselineChanges Baseline::changes(const SnapshotComparison &comparison) const
{
    return changes(comparison.previous(), comparison.current(), &comparison);
}

BaselineChanges Baseline::changes(const Snapshot &previous, const Snapshot &current,
                                  const SnapshotComparison *comparison) const
{
    // Appending is possible only when the kept file describes exactly the previous snapshot, which
    // is checked by its directory and file counts. Otherwise a whole rewrite is chosen.
    if (!m_kept || previous.directoryCount() != m_kept->directories || previous.fileCount() != m_kept->files)
        return wholeFrom(previous, current);
    const std::uint64_t records = m_kept->size - m_kept->baseSize;
    // records is the number of bytes appended after the base. The room is the larger of
    // m_recordRoom and half the base. For example, with a base of 10,000, m_recordRoom of 1,000
    // and a size of 13,000, records is 3,000 and the room is 5,000, leaving 2,000 bytes for
    // ChangesBetween. The min calls stop both budgets from wrapping below zero.
    const std::uint64_t room = std::max(m_recordRoom, m_kept->baseSize / 2);
    try {
        return baseline::ChangesBetween(
            previous, current,
            {room - std::min(room, records), m_kept->replayLimit - std::min(m_kept->replayLimit, m_kept->replayCost)},
            comparison);
    } catch (const std::bad_alloc &) {
        // Running out of memory while diffing falls back to a whole rewrite instead of failing.
        return wholeFrom(previous, current);
    }
}

std::optional<std::string> Baseline::record(const BaselineChanges &changes, const Snapshot &current)
{
    // The changes must start from the kept counts and end at the current counts. Anything else,
    // such as changes computed before a different load, forces a whole rewrite.
    if (changes.whole || !m_kept || changes.previousDirectories != m_kept->directories ||
        changes.previousFiles != m_kept->files || changes.directories != current.directoryCount() ||
        changes.files != current.fileCount())
        return writeWhole(current);
    // An unchanged pass writes nothing and leaves m_kept, including its pass number, as it was.
    if (!changes.differs)
        return std::nullopt;
    try {
        const std::string block = baseline::PassBlock(changes, m_kept->pass + 1);
        // The append is given m_kept->size, the size the file is expected to have before this
        // block.
        const os::FileStatus status = m_storage->append(m_kept->size, block);
        if (!status.ok()) {
            // the file may end in part of the block now: only a whole write says again what it holds
            m_kept.reset();
            return writeProblem(status);
        }
        // The kept state advances only after a successful append, so it always matches the bytes
        // on disk.
        ++m_kept->pass;
        m_kept->directories = changes.directories;
        m_kept->files = changes.files;
        m_kept->size += block.size();
        m_kept->replayCost += changes.replayCost;
    } catch (const std::bad_alloc &) {
        m_kept.reset();
        return writeProblem({os::FileProblem::Failed, "there is not enough memory to write it"});
    }
    return std::nullopt;
}

std::optional<std::string> Baseline::record(const Snapshot &previous, const Snapshot &current)
{
    return record(changes(previous, current), current);
}

std::optional<std::string> Baseline::writeWhole(const Snapshot &current)
{
    // The pass number continues from the kept one, or starts at 1. m_kept is cleared before
    // writing so that a failed write leaves it empty.
    const std::uint64_t pass = m_kept ? m_kept->pass + 1 : 1;
    m_kept.reset();
    try {
        baseline::WholeFile file(current, pass);
        if (!file.fits())
            return writeProblem({os::FileProblem::Failed, "its folders were not recorded in the order of a pass"});
        // replace draws the file chunk by chunk from file.next instead of from one buffer.
        const os::FileStatus status = m_storage->replace([&file] { return file.next(); });
        if (!status.ok())
            return writeProblem(status);
        // Size and base size are equal and replay cost is 0 because no blocks have been appended
        // yet.
        m_kept = Kept {pass, current.directoryCount(),      current.fileCount(), file.size(), file.size(),
                       0,    baseline::ReplayLimit(current)};
    } catch (const std::bad_alloc &) {
        return writeProblem({os::FileProblem::Failed, "there is not enough memory to write it"});
    }
    return std::nullopt;
}

std::optional<std::string> Baseline::remove()
{
    // m_kept is cleared even if deletion fails, so a later record writes a whole file.
    m_kept.reset();
    const os::FileStatus status = m_storage->remove();
    if (status.ok())
        return std::nullopt;
    return named("for the next run") + " could not be deleted: " + reasonOf(status) + ".";
}

std::string Baseline::writeProblem(const os::FileStatus &status) const
{
    return named("for the next run") + " could not be written: " + reasonOf(status) +
        "; what it held before is unchanged.";
}

// For example, with an empty path, named("from the last run") gives "The snapshot kept from the
// last run". With a path, the shown path follows between commas.
std::string Baseline::named(std::string_view when) const
{
    std::string text = "The snapshot kept ";
    text += when;
    if (!path().empty())
        text += ", " + ShownPath(path()) + ",";
    return text;
}

} // namespace tarnwick
