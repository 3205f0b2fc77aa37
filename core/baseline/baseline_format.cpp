/*
 * Encodes and decodes the baseline file. The file is a fixed header, then one BASE block holding a
 * whole snapshot, then PASS blocks each holding one pass's changes. Every block is a four-byte
 * marker, an eight-byte length, a CRC32C of those twelve bytes, the payload, and a CRC32C of the
 * payload. Decode checks the header and reads the base. It collects whole pass blocks up to a torn
 * tail, applies them through Replay (which keeps changed listings by path), and builds the
 * snapshot once. WholeFile streams a whole file in chunks, measuring the base payload first
 * because its length precedes it.
 */
#include "core/baseline/baseline_format.h"

#include "core/baseline/crc32c.h"
#include "core/baseline/encoding.h"

#include "core/text/paths.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace tarnwick::baseline {

namespace {

constexpr std::string_view kBaseMarker = "BASE";
constexpr std::string_view kPassMarker = "PASS";
// Marker (4) + length (8) + header CRC (4).
constexpr std::size_t kBlockHeader = 16;
constexpr std::size_t kBlockTrailer = 4;
// WholeFile::next stops adding directories once a chunk reaches this size; one directory may carry
// it past.
constexpr std::size_t kChunk = 1 << 20;

constexpr std::string_view kCutShort = "it is cut short";

// The CRC covers only the marker and length, so readBlock can trust the length before it reads the
// payload.
std::string blockHeader(std::string_view marker, std::uint64_t length)
{
    std::string header(marker);
    PutFixed(header, length, 8);
    PutFixed(header, Crc32c(header), 4);
    return header;
}

struct Block {
    // Torn: too short to hold the header or the payload and trailer its length claims. BadHeader:
    // the header CRC fails. BadPayload: the payload CRC fails. Whole: both checks pass.
    enum class State { Whole, Torn, BadHeader, BadPayload };
    State state = State::Torn;
    std::string_view marker;
    std::string_view payload;
    // Offset just past the trailer; set for Whole and BadPayload only.
    std::uint64_t end = 0;
};

Block readBlock(std::string_view file, std::size_t at)
{
    Block block;
    const std::string_view rest = file.substr(at);
    if (rest.size() < kBlockHeader)
        return block;
    // A bad header check means nothing after it, length included, can be used.
    if (Fixed(rest.substr(12, 4)) != Crc32c(rest.substr(0, 12))) {
        block.state = Block::State::BadHeader;
        return block;
    }
    block.marker = rest.substr(0, 4);
    const std::uint64_t length = Fixed(rest.substr(4, 8));
    const std::size_t room = rest.size() - kBlockHeader;
    // The first test keeps room - kBlockTrailer from wrapping. The length is compared as 64 bits
    // before the cast, so a huge length cannot be truncated into a small one.
    if (room < kBlockTrailer || length > room - kBlockTrailer)
        return block;
    const auto size = static_cast<std::size_t>(length);
    block.payload = rest.substr(kBlockHeader, size);
    block.end = at + kBlockHeader + size + kBlockTrailer;
    block.state = Fixed(rest.substr(kBlockHeader + size, kBlockTrailer)) == Crc32c(block.payload)
        ? Block::State::Whole
        : Block::State::BadPayload;
    return block;
}

// Whether a whole pass block starts anywhere after the given place: then what is there is damage, not the end of a
// record that was being written when the program died.
bool wholeBlockAfter(std::string_view file, std::size_t at)
{
    // Every occurrence of the marker bytes is tried as a block start; a hit counts only if both
    // its checks pass.
    for (std::size_t found = file.find(kPassMarker, at); found != std::string_view::npos;
         found = file.find(kPassMarker, found + 1)) {
        if (readBlock(file, found).state == Block::State::Whole)
            return true;
    }
    return false;
}

DirectoryState readState(Reader &in)
{
    const std::uint8_t state = in.byte();
    // Any byte above Gone's value names no state.
    if (state > static_cast<std::uint8_t>(DirectoryState::Gone))
        throw Malformed {kDamaged};
    return static_cast<DirectoryState>(state);
}

// Each directory of a base takes at least five bytes, each file two.
Snapshot readBase(std::string_view payload, std::uint64_t &pass)
{
    Reader in(payload);
    pass = in.varint();
    const std::uint64_t directories = in.varint();
    const std::uint64_t files = in.varint();
    // A damaged count is rejected here, before the loop runs that many times. With 100 payload
    // bytes there can be at most 20 directories and 50 files.
    if (directories > payload.size() / 5 || files > payload.size() / 2)
        throw Malformed {kDamaged};
    Snapshot snapshot;
    for (std::uint64_t d = 0; d < directories; ++d) {
        // Tops are written before the first directory filled after them, the layout PlacedTops
        // gives.
        for (std::uint32_t tops = in.count(); tops > 0; --tops) {
            const std::string_view name = in.name();
            if (snapshot.directoryCount() >= directories)
                throw Malformed {kDamaged};
            snapshot.addTop(name);
        }
        // Directory d must already exist, as a top or as a subdirectory of an earlier one, before
        // it is filled.
        if (d >= snapshot.directoryCount())
            throw Malformed {kDamaged};
        const DirectoryState state = readState(in);
        const std::uint8_t flags = in.byte();
        snapshot.beginDirectory();
        for (std::uint32_t n = in.count(); n > 0; --n) {
            const std::string_view name = in.name();
            const FileTime time = in.signedVarint();
            if (snapshot.fileCount() >= files)
                throw Malformed {kDamaged};
            snapshot.addFile(name, time);
        }
        for (std::uint32_t n = in.count(); n > 0; --n) {
            const std::string_view name = in.name();
            if (snapshot.directoryCount() >= directories)
                throw Malformed {kDamaged};
            snapshot.addSubdirectory(name);
        }
        snapshot.endDirectory(state, flags);
    }
    // Counts must match exactly and every payload byte must be used, or the base is damaged.
    if (snapshot.directoryCount() != directories || snapshot.fileCount() != files || !in.atEnd())
        throw Malformed {kDamaged};
    snapshot.finish();
    return snapshot;
}

// One directory's own part of a snapshot, as the records change it.
struct Listing {
    DirectoryState state = DirectoryState::Recorded;
    std::uint8_t flags = 0;
    std::uint64_t pass = 0; // of the last record that named it
    // A listing's names are concatenated; nameEnds and childEnds hold each name's end offset.
    std::string names;
    std::vector<std::uint32_t> nameEnds;
    std::vector<FileTime> times;
    std::string children;
    std::vector<std::uint32_t> childEnds;

    static std::string_view item(const std::string &text, const std::vector<std::uint32_t> &ends, std::size_t i)
    {
        const std::uint32_t begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(text).substr(begin, ends[i] - begin);
    }
    void addFile(std::string_view name, FileTime time)
    {
        names.append(name);
        nameEnds.push_back(static_cast<std::uint32_t>(names.size()));
        times.push_back(time);
    }
    void addChild(std::string_view name)
    {
        children.append(name);
        childEnds.push_back(static_cast<std::uint32_t>(children.size()));
    }
    void add(bool files, std::string_view name, FileTime time)
    {
        if (files)
            addFile(name, time);
        else
            addChild(name);
    }
    std::size_t size(bool files) const { return files ? nameEnds.size() : childEnds.size(); }
    std::string_view name(bool files, std::size_t i) const
    {
        return files ? item(names, nameEnds, i) : item(children, childEnds, i);
    }
    // The end offsets are 32-bit, so listings longer than that are rejected.
    void checkRoom() const
    {
        if (names.size() > UINT32_MAX || children.size() > UINT32_MAX)
            throw Malformed {kDamaged};
    }
};

// A directory's listing before a record changes it: one an earlier record made, or the base's.
struct Prior {
    const Listing *listing = nullptr;
    const Snapshot *base = nullptr;
    std::uint32_t d = 0;

    std::size_t size(bool files) const
    {
        // A listing from an earlier record wins over the base's, since it is newer.
        if (listing != nullptr)
            return listing->size(files);
        return files ? base->fileEnd(d) - base->firstFile(d) : base->childEnd(d) - base->firstChild(d);
    }
    std::string_view name(bool files, std::size_t i) const
    {
        if (listing != nullptr)
            return listing->name(files, i);
        const auto at = static_cast<std::uint32_t>(i);
        return files ? base->fileName(base->firstFile(d) + at) : base->name(base->firstChild(d) + at);
    }
    FileTime time(std::size_t i) const
    {
        return listing != nullptr ? listing->times[i]
                                  : base->fileTime(base->firstFile(d) + static_cast<std::uint32_t>(i));
    }
};

// The operations of one listing's edit, read before they are applied: one that keeps every entry is applied in
// place.
struct EditOf {
    std::vector<std::pair<std::uint8_t, std::uint64_t>> operations; // keep 0, drop 1, insert 2; and a count
    std::vector<std::pair<std::string_view, FileTime>> inserted;
    std::vector<std::pair<std::uint64_t, FileTime>> times; // new times of entries, by their index

    void read(Reader &in, bool files)
    {
        operations.clear();
        inserted.clear();
        times.clear();
        // Each operation is a varint whose low two bits hold the edit and whose other bits hold
        // the count.
        for (std::uint32_t n = in.count(); n > 0; --n) {
            const std::uint64_t code = in.varint();
            const auto edit = static_cast<std::uint8_t>(code & 3);
            const std::uint64_t count = code >> 2;
            // Edit 3 is undefined. Every inserted entry takes at least one byte, so an insert
            // count above the bytes left is damage, not a long loop.
            if (edit > 2 || (edit == 2 && count > in.remaining()))
                throw Malformed {kDamaged};
            operations.emplace_back(edit, count);
            for (std::uint64_t i = 0; edit == 2 && i < count; ++i) {
                const std::string_view name = in.name();
                inserted.emplace_back(name, files ? in.signedVarint() : 0);
            }
        }
        if (!files)
            return;
        // Indexes are written as gaps from one past the previous index. Indexes 3 and 5 are
        // written as 3 and 1: index becomes 3, then 4 after the ++, then 4 + 1 = 5.
        std::uint64_t index = 0;
        for (std::uint32_t n = in.count(); n > 0; --n) {
            const std::uint64_t gap = in.varint();
            if (gap > UINT32_MAX)
                throw Malformed {kDamaged};
            index += gap;
            times.emplace_back(index++, in.signedVarint());
        }
    }

    // True when the edit leaves the listing of this size entry for entry as it was: no operations
    // on an empty listing, or one keep of all of it.
    bool keepsAll(std::size_t size) const
    {
        return inserted.empty() &&
            (operations.empty() ? size == 0
                                : operations.size() == 1 && operations[0].first == 0 && operations[0].second == size);
    }

    void apply(const Prior &before, Listing &next, bool files) const
    {
        const std::size_t size = before.size(files);
        std::size_t at = 0;
        std::size_t insert = 0;
        for (const auto &[edit, count] : operations) {
            // Keeps and drops must stay within the old listing; inserts draw on inserted in order
            // instead.
            if (edit != 2 && count > size - at)
                throw Malformed {kDamaged};
            if (edit == 0) {
                for (std::size_t end = at + static_cast<std::size_t>(count); at < end; ++at)
                    next.add(files, before.name(files, at), files ? before.time(at) : 0);
            } else if (edit == 1) {
                at += static_cast<std::size_t>(count);
            } else {
                for (std::uint64_t i = 0; i < count; ++i, ++insert)
                    next.add(files, inserted[insert].first, inserted[insert].second);
            }
        }
        // The operations must account for every old entry.
        if (at != size)
            throw Malformed {kDamaged};
        // New times index the new listing, so they are patched only after it is built.
        patch(next);
    }

    // Used alone on a listing whose names stay as they were; an index past its end is damage.
    void patch(Listing &listing) const
    {
        for (const auto &[index, time] : times) {
            if (index >= listing.times.size())
                throw Malformed {kDamaged};
            listing.times[static_cast<std::size_t>(index)] = time;
        }
    }
};

// A base and the pass blocks after it, applied in turn; the snapshot is built once, at the end.
class Replay
{
public:
    // pass is the base's pass number; each record must carry the next one. limit bounds the total
    // replay cost.
    Replay(const Snapshot &base, std::uint64_t pass, std::uint64_t limit)
        : m_base(base)
        , m_pass(pass)
        , m_limit(limit)
    {
    }

    std::uint64_t pass() const { return m_pass; }
    std::uint64_t cost() const { return m_cost; }

    void apply(std::string_view payload)
    {
        Reader in(payload);
        // Records must follow each other with no gap or repeat.
        if (in.varint() != m_pass + 1)
            throw Malformed {kDamaged};
        ++m_pass;
        m_directories = in.varint();
        m_files = in.varint();
        m_tops.clear();
        // Each top is stored as the directory index it is placed before, with its name.
        for (std::uint32_t n = in.count(); n > 0; --n) {
            const std::uint64_t place = in.varint();
            m_tops.emplace_back(place, in.name());
        }
        m_runs.clear();
        std::uint64_t total = 0;
        // Runs alternate between directories not flagged kUnchanged and flagged ones, starting
        // with the former. A record's runs are its own and replace the last record's. Their sum
        // must equal its directory count.
        for (std::uint32_t n = in.count(); n > 0; --n) {
            m_runs.push_back(in.varint());
            total += m_runs.back();
            if (total > m_directories)
                throw Malformed {kDamaged};
        }
        if (total != m_directories)
            throw Malformed {kDamaged};
        applyDirectories(in);
    }

    Snapshot build() const
    {
        Snapshot snapshot;
        // about the base's size: built without growing again and again
        snapshot.reserveLike(m_base);
        std::unordered_set<std::string> paths;
        std::size_t top = 0;
        std::size_t run = 0;
        std::uint64_t inRun = 0;
        for (std::uint32_t d = 0;; ++d) {
            // Tops placed before d are added first, so directory d exists when it is filled.
            for (; top < m_tops.size() && m_tops[top].first == d; ++top) {
                if (snapshot.directoryCount() >= m_directories)
                    throw Malformed {kDamaged};
                snapshot.addTop(m_tops[top].second);
            }
            // Every directory added so far has been filled, so the tree is complete.
            if (d == snapshot.directoryCount())
                break;
            // This skips zero-length runs, such as the leading zero UnchangedRuns writes when the
            // first directory is unchanged.
            while (inRun == m_runs[run]) {
                ++run;
                inRun = 0;
            }
            ++inRun;
            std::string path = snapshot.path(d);
            // An odd run index marks an unchanged run. With runs 0, 2, 1, directories 0 and 1 are
            // unchanged and directory 2 is not.
            fill(snapshot, path, run % 2 == 1);
            // Listings are found by path, so two directories with one path would share a listing;
            // that is damage.
            if (!paths.insert(std::move(path)).second)
                throw Malformed {kDamaged};
        }
        // Every top is placed and the counts match the last record's.
        if (top != m_tops.size() || snapshot.directoryCount() != m_directories || snapshot.fileCount() != m_files)
            throw Malformed {kDamaged};
        snapshot.finish();
        return snapshot;
    }

private:
    void applyDirectories(Reader &in)
    {
        std::string path;
        while (!in.atEnd()) {
            // Paths are front-coded against the previous one in the record: after "photos/2020",
            // "photos/2021" is written as 10 shared bytes and "1".
            const std::uint64_t shared = in.varint();
            if (shared > path.size())
                throw Malformed {kDamaged};
            path.resize(static_cast<std::size_t>(shared));
            path.append(in.name());
            Listing next;
            next.state = readState(in);
            next.flags = in.byte();
            next.pass = m_pass;
            // kUnchanged comes only from the runs, never from a stored listing.
            if ((next.flags & Snapshot::kUnchanged) != 0)
                throw Malformed {kDamaged};
            const auto found = m_changed.find(path);
            // a record names a directory once
            if (found != m_changed.end() && found->second.pass == m_pass)
                throw Malformed {kDamaged};
            // Kind 0 gives both listings whole, for a directory with no match at the pass before.
            // Kind 1 gives edits of its listing there.
            const std::uint8_t kind = in.byte();
            if (kind == 0) {
                for (std::uint32_t n = in.count(); n > 0; --n) {
                    const std::string_view name = in.name();
                    next.addFile(name, in.signedVarint());
                }
                for (std::uint32_t n = in.count(); n > 0; --n)
                    next.addChild(in.name());
            } else if (kind == 1) {
                // When the edit was applied to the stored listing in place, there is nothing to
                // store.
                if (applyEdit(in, path, found, next))
                    continue;
            } else {
                throw Malformed {kDamaged};
            }
            next.checkRoom();
            // A later record's listing replaces the earlier one; m_changed always holds the newest
            // listing for each path.
            if (found != m_changed.end())
                found->second = std::move(next);
            else
                m_changed.emplace(path, std::move(next));
        }
    }

    // What changed in a directory's listings, into next (which holds its state and flags); true when it was
    // applied in place instead.
    bool applyEdit(Reader &in, const std::string &path, std::unordered_map<std::string, Listing>::iterator found,
                   Listing &next)
    {
        // Both edits are read first, because the bytes come in that order whichever way they are
        // applied.
        m_fileEdit.read(in, true);
        m_childEdit.read(in, false);
        Prior before {found != m_changed.end() ? &found->second : nullptr, &m_base, 0};
        if (before.listing == nullptr) {
            // A directory no record has named yet must be in the base under the same path.
            before.d = m_base.find(path);
            if (before.d == Snapshot::kNone)
                throw Malformed {kDamaged};
        }
        const bool keepsAll = m_fileEdit.keepsAll(before.size(true)) && m_childEdit.keepsAll(before.size(false));
        // Cost matches EditCost on the writing side: one more than the new times when the names
        // stay, the old entry count when they are rebuilt. A file whose replay would cost more
        // than the limit is treated as damaged.
        m_cost += EditCost(keepsAll, m_fileEdit.times.size(), before.size(true) + before.size(false));
        if (m_cost > m_limit)
            throw Malformed {kDamaged};
        // In-place updates need a listing of our own. A base directory is still copied, because
        // the base is shared.
        if (found != m_changed.end() && keepsAll) {
            // only times changed, in a listing an earlier record made: no copy
            Listing &listing = found->second;
            m_fileEdit.patch(listing);
            listing.state = next.state;
            listing.flags = next.flags;
            listing.pass = next.pass;
            return true;
        }
        next.nameEnds.reserve(before.size(true));
        next.times.reserve(before.size(true));
        m_fileEdit.apply(before, next, true);
        m_childEdit.apply(before, next, false);
        return false;
    }

    // The listing comes from the newest record that named the path, or from the base. The
    // unchanged flag comes from the runs, and the stored kUnchanged bit is cleared.
    void fill(Snapshot &snapshot, const std::string &path, bool unchanged) const
    {
        const std::uint8_t unchangedFlag = unchanged ? Snapshot::kUnchanged : 0;
        snapshot.beginDirectory();
        if (const auto found = m_changed.find(path); found != m_changed.end()) {
            const Listing &listing = found->second;
            // Checked before adding, so a damaged record cannot push the file count past what the
            // last record declared.
            if (snapshot.fileCount() + listing.times.size() > m_files)
                throw Malformed {kDamaged};
            snapshot.addFiles(listing.names, listing.nameEnds, listing.times);
            for (std::size_t c = 0; c < listing.childEnds.size(); ++c)
                addChild(snapshot, listing.name(false, c));
            snapshot.endDirectory(listing.state, listing.flags | unchangedFlag);
            return;
        }
        const std::uint32_t b = m_base.find(path);
        if (b == Snapshot::kNone || snapshot.fileCount() + (m_base.fileEnd(b) - m_base.firstFile(b)) > m_files)
            throw Malformed {kDamaged};
        snapshot.copyFiles(m_base, m_base.firstFile(b), m_base.fileEnd(b));
        for (std::uint32_t c = m_base.firstChild(b); c < m_base.childEnd(b); ++c)
            addChild(snapshot, m_base.name(c));
        snapshot.endDirectory(m_base.state(b), (m_base.flags(b) & ~Snapshot::kUnchanged) | unchangedFlag);
    }

    void addChild(Snapshot &snapshot, std::string_view name) const
    {
        // A subdirectory adds a directory, which must stay within the declared count.
        if (snapshot.directoryCount() >= m_directories)
            throw Malformed {kDamaged};
        snapshot.addSubdirectory(name);
    }

    const Snapshot &m_base;
    std::uint64_t m_pass;
    std::uint64_t m_limit;
    std::uint64_t m_cost = 0;
    std::uint64_t m_directories = 0;
    std::uint64_t m_files = 0;
    // The views point into the file's bytes, which must outlive the replay.
    std::vector<std::pair<std::uint64_t, std::string_view>> m_tops;
    std::vector<std::uint64_t> m_runs;
    std::unordered_map<std::string, Listing> m_changed;
    EditOf m_fileEdit;
    EditOf m_childEdit;
};

void checkHeader(std::string_view file)
{
    if (file.empty())
        throw Malformed {"it is empty"};
    // Only as many bytes as the file has are compared, so a short file that begins like the magic
    // is reported as cut short, not as foreign.
    const std::size_t magic = std::min(file.size(), kMagic.size());
    if (file.substr(0, magic) != kMagic.substr(0, magic))
        throw Malformed {"it is not a file of snapshots"};
    if (file.size() < kHeaderSize)
        throw Malformed {kCutShort};
    if (Fixed(file.substr(8, 4)) != kVersion)
        throw Malformed {"it was written by another version"};
    if (file[12] != kSeparator)
        throw Malformed {"it was written on another system"};
    // The three bytes after the separator must be zero.
    if (file.substr(13, 3) != std::string_view("\0\0\0", 3))
        throw Malformed {kDamaged};
}

void decodeInto(std::string_view file, Decoded &decoded)
{
    checkHeader(file);
    const Block base = readBlock(file, kHeaderSize);
    if (base.state == Block::State::Torn)
        throw Malformed {kCutShort};
    if (base.state != Block::State::Whole || base.marker != kBaseMarker)
        throw Malformed {kDamaged};
    std::uint64_t pass = 0;
    Snapshot first = readBase(base.payload, pass);
    // Offset just past the base block, kept for deciding when records have grown too large.
    decoded.baseSize = base.end;
    decoded.replayLimit = ReplayLimit(first);

    std::vector<std::string_view> passes;
    std::size_t at = static_cast<std::size_t>(base.end);
    while (at < file.size()) {
        const Block block = readBlock(file, at);
        if (block.state == Block::State::Whole && block.marker == kPassMarker) {
            passes.push_back(block.payload);
            at = static_cast<std::size_t>(block.end);
            continue;
        }
        // A torn tail is a record cut short by a crash, and is ignored. A bad payload that ends
        // exactly at the file's end is treated the same way. So is a bad header with no whole pass
        // block after it. Anything else is damage in the middle of the file.
        const bool torn = block.state == Block::State::Torn ||
            (block.state == Block::State::BadPayload && block.end == file.size()) ||
            (block.state == Block::State::BadHeader && !wholeBlockAfter(file, at + 1));
        if (!torn)
            throw Malformed {kDamaged};
        break;
    }
    // Where the next record is appended. A torn tail lies past it and is cut off by the next
    // append.
    decoded.size = at;
    if (passes.empty()) {
        decoded.pass = pass;
        decoded.snapshot = std::move(first);
        return;
    }
    Replay replay(first, pass, decoded.replayLimit);
    for (const std::string_view payload : passes)
        replay.apply(payload);
    decoded.snapshot = replay.build();
    decoded.pass = replay.pass();
    decoded.replayCost = replay.cost();
}

} // namespace

std::optional<std::vector<std::pair<std::uint32_t, std::uint32_t>>> PlacedTops(const Snapshot &snapshot)
{
    const std::uint32_t count = snapshot.directoryCount();
    // Only a snapshot whose filling() equals its directory count is accepted.
    if (snapshot.filling() != count)
        return std::nullopt;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> tops;
    std::uint32_t added = 0; // the directories the reader has added before filling d
    // This checks the layout the reader makes. Each directory's children occupy the next indexes
    // after those already added, with any tops added just before it. Nothing is returned when the
    // snapshot does not keep this order.
    for (std::uint32_t d = 0; d < count; ++d) {
        const std::uint32_t first = snapshot.firstChild(d);
        while (added < first && snapshot.isTop(added))
            tops.emplace_back(d, added++);
        // added != first means a gap or overlap. d >= added means d was filled before it was
        // added.
        if (added != first || d >= added)
            return std::nullopt;
        for (std::uint32_t c = first; c < snapshot.childEnd(d); ++c)
            if (snapshot.parent(c) != d)
                return std::nullopt;
        // Children are the newest directories added, so the count moves to their end.
        added = snapshot.childEnd(d);
    }
    if (added != count)
        return std::nullopt;
    return tops;
}

std::vector<std::uint32_t> UnchangedRuns(const Snapshot &snapshot)
{
    std::vector<std::uint32_t> runs;
    bool unchanged = false;
    std::uint32_t length = 0;
    for (std::uint32_t d = 0; d < snapshot.directoryCount(); ++d) {
        if (((snapshot.flags(d) & Snapshot::kUnchanged) != 0) != unchanged) {
            runs.push_back(length);
            unchanged = !unchanged;
            length = 0;
        }
        ++length;
    }
    // An empty snapshot has no runs at all, not a single zero.
    if (snapshot.directoryCount() > 0)
        runs.push_back(length);
    return runs;
}

std::uint64_t EditCost(bool keepsAll, std::size_t newTimes, std::size_t entries)
{
    // An edit that keeps every entry costs one step plus its new times; one that rebuilds the
    // listing costs an entry per old entry.
    return keepsAll ? newTimes + 1 : entries;
}

std::uint64_t ReplayLimit(const Snapshot &base)
{
    // Twice the base's entries, but at least 1 << 20. A base with 100,000 directories and 400,000
    // files gets 1,048,576, not 1,000,000.
    return std::max<std::uint64_t>(2 * (std::uint64_t {base.directoryCount()} + base.fileCount()), 1 << 20);
}

std::string PassBlock(const PassChanges &changes, std::uint64_t pass)
{
    std::string payload;
    StringOut out {payload};
    // The pass number leads the payload, ahead of ChangesBetween's body, for Replay::apply to
    // check.
    PutVarint(out, pass);
    payload += changes.body;
    std::string block = blockHeader(kPassMarker, payload.size());
    block += payload;
    PutFixed(block, Crc32c(payload), 4);
    return block;
}

WholeFile::WholeFile(const Snapshot &snapshot, std::uint64_t pass)
    : m_snapshot(snapshot)
    , m_pass(pass)
    , m_tops(PlacedTops(snapshot))
{
    // A snapshot PlacedTops rejects produces no bytes: next returns an empty chunk at once.
    if (!m_tops)
        return;
    // The block header needs the payload's length before the payload itself, so the payload is
    // measured in a counting pass first.
    CountOut count;
    PutVarint(count, m_pass);
    PutVarint(count, snapshot.directoryCount());
    PutVarint(count, snapshot.fileCount());
    std::size_t top = 0;
    for (std::uint32_t d = 0; d < snapshot.directoryCount(); ++d)
        putDirectory(count, d, top);
    m_payloadSize = count.size;
}

template<typename Out>
void WholeFile::putDirectory(Out &out, std::uint32_t d, std::size_t &top) const
{
    const auto &tops = *m_tops;
    // top is shared across calls, so each top is written with the first directory filled after it.
    std::size_t end = top;
    while (end < tops.size() && tops[end].first == d)
        ++end;
    PutVarint(out, end - top);
    for (; top < end; ++top)
        PutName(out, m_snapshot.name(tops[top].second));
    out.put(static_cast<char>(m_snapshot.state(d)));
    out.put(static_cast<char>(m_snapshot.flags(d)));
    PutVarint(out, m_snapshot.fileEnd(d) - m_snapshot.firstFile(d));
    for (std::uint32_t i = m_snapshot.firstFile(d); i < m_snapshot.fileEnd(d); ++i)
        PutFile(out, m_snapshot.fileName(i), m_snapshot.fileTime(i));
    PutVarint(out, m_snapshot.childEnd(d) - m_snapshot.firstChild(d));
    for (std::uint32_t c = m_snapshot.firstChild(d); c < m_snapshot.childEnd(d); ++c)
        PutName(out, m_snapshot.name(c));
}

std::string_view WholeFile::next()
{
    m_chunk.clear();
    if (m_done || !m_tops)
        return {};
    StringOut out {m_chunk};
    // The payload starts after the file header and the block header, so those are left out of the
    // CRC.
    std::size_t payload = 0;
    if (!m_started) {
        m_started = true;
        m_chunk.append(kMagic);
        PutFixed(m_chunk, kVersion, 4);
        m_chunk.push_back(kSeparator);
        m_chunk.append(3, '\0');
        m_chunk += blockHeader(kBaseMarker, m_payloadSize);
        payload = m_chunk.size();
        PutVarint(out, m_pass);
        PutVarint(out, m_snapshot.directoryCount());
        PutVarint(out, m_snapshot.fileCount());
    }
    while (m_next < m_snapshot.directoryCount() && m_chunk.size() < kChunk)
        putDirectory(out, m_next++, m_nextTop);
    // The CRC continues from the previous chunk's value, so the trailer covers the whole payload.
    m_crc = Crc32c(std::string_view(m_chunk).substr(payload), m_crc);
    // With no directories the first chunk is also the last.
    if (m_next == m_snapshot.directoryCount()) {
        PutFixed(m_chunk, m_crc, 4);
        m_done = true;
    }
    return m_chunk;
}

std::string WholeFileBytes(const Snapshot &snapshot, std::uint64_t pass)
{
    WholeFile file(snapshot, pass);
    std::string bytes;
    // An empty chunk marks the end, which replace's chunk callback relies on as well.
    for (std::string_view chunk = file.next(); !chunk.empty(); chunk = file.next())
        bytes += chunk;
    return bytes;
}

Decoded Decode(std::string_view file)
{
    Decoded decoded;
    try {
        decodeInto(file, decoded);
        return decoded;
    } catch (const Malformed &malformed) {
        // A partly filled result is discarded, so a problem never comes with a snapshot.
        decoded = Decoded {};
        decoded.problem = malformed.reason;
    } catch (const std::bad_alloc &) {
        decoded = Decoded {};
        decoded.problem = "there is not enough memory to read it";
    } catch (const std::length_error &) {
        // more than a snapshot can hold: nothing a pass wrote
        decoded = Decoded {};
        decoded.problem = kDamaged;
    }
    return decoded;
}

} // namespace tarnwick::baseline
