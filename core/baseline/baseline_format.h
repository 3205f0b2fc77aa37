#pragma once

// The baseline file, std only: a header, a base block that holds one whole snapshot, and a block appended for each
// later pass that holds what that pass changed.
//
//   header   8 bytes magic, version (u32), the platform's separator, 3 zero bytes
//   block    marker ("BASE" or "PASS"), payload length (u64), CRC-32C of those 12 bytes (u32),
//            payload, CRC-32C of the payload (u32)
//
// Numbers in a payload are LEB128 varints (times zigzag), names a varint length and their bytes.
//
//   BASE     pass number, directory count, file count; then per directory in fill order: the tops added before
//            it (count, names), state, flags, files (count, name and time each), subdirectories (count, names)
//   PASS     pass number (the one before + 1), directory and file counts after the pass; every top (count, and
//            each the number of directories filled before it was added, its path); the runs of directories
//            without and with Snapshot::kUnchanged, in turn (count, lengths); then each directory that differs
//            from the directory with its path at the pass before: its path (length shared with the path
//            before it, the rest), state, flags without kUnchanged, and either its whole listing (0) or what
//            changed in it (1): for the files, then the subdirectories, operations over the listing before (keep
//            n, drop n, insert n with the items) and for the files the new times of kept ones (index gap, time)
//
// A directory not named by a PASS block is as it was at the pass before, except for kUnchanged, which each
// block gives anew for every directory.

#include "core/snapshot/snapshot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::baseline {

inline constexpr std::string_view kMagic = "\x89TWKSNAP";
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 16;

// What one pass changed, encoded as the body of its block (everything after its pass number). Made while the
// snapshot before the pass and the one after it are both at hand; written once the pass's log lines are.
struct PassChanges {
    std::uint32_t previousDirectories = 0; // the snapshot the changes start from, to check it is the one kept
    std::uint32_t previousFiles = 0;
    std::uint32_t directories = 0; // the snapshot they lead to
    std::uint32_t files = 0;
    bool differs = false; // something is to be written
    bool whole = false; // the file is to be written whole instead: too much changed to be worth a record
    std::uint64_t replayCost = 0; // what a reader does to apply them (EditCost summed)
    std::string body;
};

// How much a record may hold before the file is better written whole.
struct Room {
    std::uint64_t bytes = 0;
    std::uint64_t replay = 0;
};

// The block of a pass.
std::string PassBlock(const PassChanges &changes, std::uint64_t pass);

// A new file holding the snapshot whole, given in chunks.
class WholeFile
{
public:
    WholeFile(const Snapshot &snapshot, std::uint64_t pass);

    // False for a snapshot that is not built as a pass builds one (a top added while a directory was being
    // filled, a directory left unfilled): reading it back would not give the same indexes.
    bool fits() const { return m_tops.has_value(); }
    std::uint64_t size() const { return kHeaderSize + 20 + m_payloadSize; }
    // The next chunk of the file; empty at its end.
    std::string_view next();

private:
    template<typename Out>
    void putDirectory(Out &out, std::uint32_t d, std::size_t &top) const;

    const Snapshot &m_snapshot;
    std::uint64_t m_pass;
    std::optional<std::vector<std::pair<std::uint32_t, std::uint32_t>>> m_tops;
    std::uint64_t m_payloadSize = 0;
    std::uint32_t m_next = 0;
    std::size_t m_nextTop = 0;
    bool m_started = false;
    bool m_done = false;
    std::uint32_t m_crc = 0;
    std::string m_chunk;
};

// Every file's contents in one string (tests, the fuzz target).
std::string WholeFileBytes(const Snapshot &snapshot, std::uint64_t pass);

// The tops of a snapshot in index order, each with the number of directories filled before it was added; nothing
// when the snapshot is not built as a pass builds one.
std::optional<std::vector<std::pair<std::uint32_t, std::uint32_t>>> PlacedTops(const Snapshot &snapshot);

// The lengths of the runs of directories without and with kUnchanged, in turn, starting without.
std::vector<std::uint32_t> UnchangedRuns(const Snapshot &snapshot);

// What a reader does to apply the edit of a directory's listings (of so many entries before it): patch the new
// times when every entry is kept, else make the listing anew. Each directory is also copied from the base once at
// most, which the base's size bounds.
std::uint64_t EditCost(bool keepsAll, std::size_t newTimes, std::size_t entries);

// How much the records after a base may make a reader do (EditCost summed) before the file is written whole.
std::uint64_t ReplayLimit(const Snapshot &base);

struct Decoded {
    std::optional<Snapshot> snapshot; // the last pass wholly recorded
    std::string problem; // why there is none: "it is empty", "it is damaged"...
    std::uint64_t pass = 0;
    std::uint64_t size = 0; // where the last whole block ends: what follows is a record cut short
    std::uint64_t baseSize = 0;
    std::uint64_t replayCost = 0; // of the records read
    std::uint64_t replayLimit = 0;
};

// Reads a baseline file. Never throws; makes nothing up: a block whose checksum does not match is a record cut
// short when nothing whole follows it (it was being written when the program died), and damage otherwise.
Decoded Decode(std::string_view file);

} // namespace tarnwick::baseline
