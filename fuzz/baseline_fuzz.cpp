// The baseline file, which the program reads at start from a folder of the user's. Whatever its bytes, the
// reader never crashes nor throws, and a snapshot it accepts is one the writer records again and reads back the
// same: written whole, and as the changes of one pass from nothing or from the file's own base (where the
// directories it says were taken over are as that holds them).

#include "fuzz_input.h"

#include "core/baseline/baseline_changes.h"
#include "core/baseline/baseline_format.h"
#include "core/baseline/crc32c.h"
#include "core/baseline/encoding.h"
#include "core/tests/baseline/snapshot_difference.h"

#include <unordered_set>

using namespace tarnwick;
using namespace tarnwick::fuzz;

namespace {

constexpr baseline::Room kAnyRoom {UINT64_MAX, UINT64_MAX};

// Records are keyed by path: a file whose directories share a path cannot be written as changes.
bool distinctPaths(const Snapshot &snapshot)
{
    std::unordered_set<std::string> paths;
    for (std::uint32_t d = 0; d < snapshot.directoryCount(); ++d)
        if (!paths.insert(snapshot.path(d)).second)
            return false;
    return true;
}

// What a pass promises of a directory it took over: the base holds it with the same listing.
bool takenOverAsBefore(const Snapshot &base, const Snapshot &snapshot)
{
    for (std::uint32_t d = 0; d < snapshot.directoryCount(); ++d) {
        if (snapshot.flags(d) != Snapshot::kUnchanged || snapshot.state(d) != DirectoryState::Recorded)
            continue;
        const std::uint32_t b = base.find(snapshot.path(d));
        if (b == Snapshot::kNone || base.state(b) != DirectoryState::Recorded ||
            (base.flags(b) & ~Snapshot::kUnchanged) != 0 ||
            base.fileEnd(b) - base.firstFile(b) != snapshot.fileEnd(d) - snapshot.firstFile(d) ||
            base.childEnd(b) - base.firstChild(b) != snapshot.childEnd(d) - snapshot.firstChild(d))
            return false;
        for (std::uint32_t i = 0; i < snapshot.fileEnd(d) - snapshot.firstFile(d); ++i)
            if (base.fileName(base.firstFile(b) + i) != snapshot.fileName(snapshot.firstFile(d) + i) ||
                base.fileTime(base.firstFile(b) + i) != snapshot.fileTime(snapshot.firstFile(d) + i))
                return false;
        for (std::uint32_t i = 0; i < snapshot.childEnd(d) - snapshot.firstChild(d); ++i)
            if (base.name(base.firstChild(b) + i) != snapshot.name(snapshot.firstChild(d) + i))
                return false;
    }
    return true;
}

// The file reads back as the snapshot.
void RequireReadsAs(const std::string &file, const Snapshot &expected, std::string_view how)
{
    const baseline::Decoded decoded = baseline::Decode(file);
    Require(decoded.snapshot.has_value(), how, decoded.problem);
    const std::string difference = testing::SnapshotDifference(expected, *decoded.snapshot);
    Require(difference.empty(), how, difference);
    Require(decoded.size == file.size(), how, "not read to its end");
}

// The file with the checksums of its blocks made right, so that what they guard is read too: mutations would
// hardly ever get past them.
std::string withChecksums(std::string_view file)
{
    std::string fixed(file);
    std::size_t at = baseline::kHeaderSize;
    while (at + 16 <= fixed.size()) {
        const std::uint64_t length = baseline::Fixed(std::string_view(fixed).substr(at + 4, 8));
        std::string crc;
        baseline::PutFixed(crc, baseline::Crc32c(std::string_view(fixed).substr(at, 12)), 4);
        fixed.replace(at + 12, 4, crc);
        if (length > fixed.size() - at - 16 || fixed.size() - at - 16 - length < 4)
            break;
        const std::size_t payload = at + 16;
        crc.clear();
        baseline::PutFixed(crc, baseline::Crc32c(std::string_view(fixed).substr(payload, length)), 4);
        fixed.replace(payload + length, 4, crc);
        at = payload + length + 4;
    }
    return fixed;
}

void Check(std::string_view file)
{
    const baseline::Decoded decoded = baseline::Decode(file);
    Require(decoded.snapshot.has_value() == decoded.problem.empty(), "a snapshot, or a reason there is none",
            decoded.problem);
    if (!decoded.snapshot)
        return;
    const Snapshot &snapshot = *decoded.snapshot;
    Require(decoded.baseSize <= decoded.size && decoded.size <= file.size(), "the whole blocks lie in the file");

    // what follows the last whole block is ignored
    const std::string read(file.substr(0, decoded.size));
    RequireReadsAs(read, snapshot, "the file without what follows its last whole block");

    baseline::WholeFile whole(snapshot, decoded.pass);
    Require(whole.fits(), "a snapshot read is built as a pass builds one");
    RequireReadsAs(baseline::WholeFileBytes(snapshot, decoded.pass), snapshot, "written whole");

    if (!distinctPaths(snapshot))
        return;
    const baseline::Decoded base = baseline::Decode(file.substr(0, decoded.baseSize));
    Require(base.snapshot.has_value(), "the base alone is read", base.problem);
    const Snapshot nothing;
    for (const Snapshot *from : {&nothing, &*base.snapshot}) {
        if (!distinctPaths(*from) || !takenOverAsBefore(*from, snapshot))
            continue;
        const baseline::PassChanges changes = baseline::ChangesBetween(*from, snapshot, kAnyRoom);
        Require(!changes.whole, "changes fit in any room");
        RequireReadsAs(baseline::WholeFileBytes(*from, 1) + baseline::PassBlock(changes, 2), snapshot,
                       from == &nothing ? "written as the changes of one pass from nothing"
                                        : "written as the changes from its base");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view file = AsText(data, size);
    Check(file);
    Check(withChecksums(file));
    return 0;
}
