#pragma once

#include "core/baseline/baseline_format.h"

#include "core/os/state_file.h"
#include "core/snapshot/snapshot.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

class SnapshotComparison;

// The one file a baseline lives in. The program's is a file in a folder; tests put one in memory.
class BaselineStorage
{
public:
    virtual ~BaselineStorage() = default;

    // The file's path, as messages name it.
    virtual const std::string &path() const = 0;
    virtual os::FileContents read() = 0;
    // A new file in place of the old one in one step: after a crash at any moment, the old file or the new one.
    virtual os::FileStatus replace(const std::function<std::string_view()> &nextChunk) = 0;
    // The bytes written at offset size, the file cut back to it first. After a crash: the first size bytes
    // followed by a prefix of the bytes; after a failure, the first size bytes (and at worst a prefix).
    virtual os::FileStatus append(std::uint64_t size, std::string_view bytes) = 0;
    virtual os::FileStatus remove() = 0;
};

// The file "baseline" in the folder, through core/os. An empty folder (none could be found) keeps nothing.
std::unique_ptr<BaselineStorage> BaselineFileIn(const std::string &folder);

// What one pass changed, ready to be recorded: see Baseline::changes.
using BaselineChanges = baseline::PassChanges;

struct BaselineLoad {
    std::optional<Snapshot> snapshot; // the last pass recorded; nothing when there is none or it cannot be used
    std::string problem; // empty when the baseline was read or is absent; otherwise the message to show once
};

// The snapshot of the last pass, kept on disk between runs (the user's opt-in), and kept current after every
// pass at a cost in proportion to what the pass changed: a base holding a whole snapshot, followed by a record of
// each later pass's changes; rewritten whole when the records have grown to half the base, or would make a load
// do more than twice what the base's entries do. After a crash at any moment, load gives the last pass wholly
// recorded: a record cut short is ignored.
//
// One thread at a time (the worker's). Records follow one another: each pass's changes are taken from the
// snapshot the last record or load left, which is what is on disk.
class Baseline
{
public:
    // Records stay in the file until they hold this much, or half the base when that is more.
    static constexpr std::uint64_t kRecordRoom = 256 * 1024;

    explicit Baseline(const std::string &folder);
    explicit Baseline(std::unique_ptr<BaselineStorage> storage, std::uint64_t recordRoom = kRecordRoom);

    const std::string &path() const { return m_storage->path(); }

    // The snapshot the last recorded pass left. A baseline that is absent gives nothing and no problem; one
    // that cannot be used gives nothing and a problem, and is replaced at the next record.
    BaselineLoad load();

    // What the pass from previous (the snapshot the last record or load left) to current changed. Cheap after a
    // guided pass: directories it took over unchanged are not compared. Call it while both are at hand; the
    // result no longer needs them.
    BaselineChanges changes(const Snapshot &previous, const Snapshot &current) const;
    // The same, from the pass's own comparison of the two (while it is at hand): what it compared is not compared
    // again.
    BaselineChanges changes(const SnapshotComparison &comparison) const;

    // Records the pass whose changes those are; current is the snapshot it left. Appends them, or writes the
    // file whole when there is none yet, the last write failed, the changes were not taken from what the
    // file holds or the records have grown large. Returns a message when the writing failed; what the file held
    // before stays as it was.
    std::optional<std::string> record(const BaselineChanges &changes, const Snapshot &current);
    std::optional<std::string> record(const Snapshot &previous, const Snapshot &current);

    // Deletes the file (it names every file of the user's folders). Returns a message when it could not.
    std::optional<std::string> remove();

private:
    // What the file holds, when it holds exactly the snapshot the last record or load gave.
    struct Kept {
        std::uint64_t pass;
        std::uint32_t directories;
        std::uint32_t files;
        std::uint64_t size; // where the next record goes
        std::uint64_t baseSize;
        std::uint64_t replayCost;
        std::uint64_t replayLimit;
    };

    BaselineChanges changes(const Snapshot &previous, const Snapshot &current,
                            const SnapshotComparison *comparison) const;
    std::optional<std::string> writeWhole(const Snapshot &current);
    std::string writeProblem(const os::FileStatus &status) const;
    // "The snapshot kept <when>, <path>,"
    std::string named(std::string_view when) const;

    std::unique_ptr<BaselineStorage> m_storage;
    std::uint64_t m_recordRoom;
    std::optional<Kept> m_kept;
};

} // namespace tarnwick
