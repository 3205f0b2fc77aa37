/*
 * Builds snapshots directory by directory and finds directories by path. Each directory's hash is
 * FNV-1a of its full path, computed from its parent's hash, its name and a separator. finish()
 * inserts the mixed hashes of all directories that are not Gone into the slot index. A lookup
 * probes that index, compares the stored unmixed hash, and confirms the path by walking parents
 * back from the end of the path string. Directories must be filled with begin and endDirectory in
 * the order they were added, then finished.
 */
#include "core/snapshot/snapshot.h"

#include "core/text/paths.h"

#include <algorithm>
#include <stdexcept>

namespace tarnwick {

namespace {

constexpr std::uint64_t kHashPrime = 0x100000001B3ULL;

// Spreads the bits of a path hash over the slots of the index.
std::uint64_t mix(std::uint64_t h)
{
    // HashSlots takes only the low bits (hash & mask), so mixing lets every bit of the FNV hash
    // reach them.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    return h ^ (h >> 33);
}

} // namespace

std::uint64_t Snapshot::HashPath(std::string_view path, std::uint64_t seed)
{
    // FNV-1a, which goes on from a parent's hash to its children's
    std::uint64_t h = seed;
    for (const char c : path)
        h = (h ^ static_cast<unsigned char>(c)) * kHashPrime;
    return h;
}

std::string Snapshot::path(std::uint32_t d) const
{
    std::string result;
    appendPath(d, result);
    return result;
}

void Snapshot::appendPath(std::uint32_t d, std::string &out) const
{
    // The top's name already ends with a separator, so each level below adds its name and a
    // separator. For example, "/a/" then "b/" gives "/a/b/".
    if (!isTop(d)) {
        appendPath(parent(d), out);
        out.append(name(d));
        out.push_back(kSeparator);
    } else {
        out.append(name(d));
    }
}

bool Snapshot::hasPath(std::uint32_t d, std::string_view path) const
{
    while (!isTop(d)) {
        const std::string_view own = name(d);
        // The path must end with this name plus a separator. For "/a/b/" and own "b", the
        // substring at 3 is "b", so 2 bytes come off, and "/a/" is then compared whole with the
        // top.
        if (path.size() < own.size() + 1 || path.back() != kSeparator ||
            path.substr(path.size() - 1 - own.size(), own.size()) != own)
            return false;
        path.remove_suffix(own.size() + 1);
        d = parent(d);
    }
    return path == name(d);
}

template<typename Match>
std::uint32_t Snapshot::probe(std::uint64_t hash, Match &&match) const
{
    // The stored unmixed hash is checked first, which rejects other paths in the same chain before
    // the costlier path walk.
    return m_index.find(mix(hash), [&](std::uint32_t d) { return m_directories[d].hash == hash && match(d); });
}

std::uint32_t Snapshot::find(std::string_view path) const
{
    return probe(HashPath(path), [&](std::uint32_t d) { return hasPath(d, path); });
}

std::uint32_t Snapshot::findSame(const Snapshot &other, std::uint32_t d, std::uint32_t parentMatch) const
{
    std::string otherPath;
    return probe(other.pathHash(d), [&](std::uint32_t candidate) {
        // For two subdirectories, the parent match plus the name decides. Otherwise the other path
        // is built once, on first need, and reused for the later candidates.
        if (!isTop(candidate) && !other.isTop(d)) {
            // the same path has the same parent, and only one directory has the parent's path
            return parent(candidate) == parentMatch && parentMatch != kNone && name(candidate) == other.name(d);
        }
        if (otherPath.empty())
            other.appendPath(d, otherPath);
        return hasPath(candidate, otherPath);
    });
}

std::uint32_t Snapshot::addDirectory(std::uint32_t parent, std::string_view name, std::uint64_t hash)
{
    // Keeps every index, even plus one as HashSlots stores it, below kNone.
    if (m_directories.size() >= kNone - 1 || m_directoryNames.size() + name.size() > UINT32_MAX)
        throw std::length_error("too many folders to keep in memory");
    m_directoryNames.append(name);
    // A new directory starts Unknown, with no files or children; endDirectory sets these when it
    // is filled.
    m_directories.push_back(Directory {hash, parent, static_cast<std::uint32_t>(m_directoryNames.size()), 0, 0, 0,
                                       DirectoryState::Unknown, 0});
    return static_cast<std::uint32_t>(m_directories.size() - 1);
}

std::uint32_t Snapshot::addTop(std::string_view path)
{
    // A top's hash covers its whole path, as find hashes it.
    return addDirectory(kNone, path, HashPath(path));
}

void Snapshot::beginDirectory()
{
    // A second begin without an end, or a begin with no directory left to fill, throws.
    if (m_open || m_filled >= m_directories.size())
        throw std::logic_error("no folder left to fill in a snapshot");
    m_open = true;
    // Subdirectories added while filling go at the end, so the first is the current count; this is
    // what lays the tree out breadth first.
    m_directories[m_filled].firstChild = static_cast<std::uint32_t>(m_directories.size());
}

std::uint32_t Snapshot::addSubdirectory(std::string_view name)
{
    // Continuing FNV from the parent's hash over the name and then the separator equals HashPath
    // of the full path. For example, "/a/" then "b" then "/" gives HashPath("/a/b/").
    const std::uint64_t hash = HashPath(std::string_view(&kSeparator, 1), HashPath(name, m_directories[m_filled].hash));
    return addDirectory(m_filled, name, hash);
}

std::uint32_t Snapshot::directoryOfFile(std::uint32_t i) const
{
    // directories are filled in order, so their file ends rise; the holder is the first ending after the file
    const auto found = std::upper_bound(m_directories.begin(), m_directories.end(), i,
                                        [](std::uint32_t file, const Directory &d) { return file < d.fileEnd; });
    return static_cast<std::uint32_t>(found - m_directories.begin());
}

void Snapshot::endDirectory(DirectoryState state, std::uint8_t flags)
{
    // An end with no begin opens the directory first, which sets firstChild so that childCount
    // comes out 0.
    if (!m_open)
        beginDirectory();
    Directory &directory = m_directories[m_filled];
    directory.childCount = static_cast<std::uint32_t>(m_directories.size()) - directory.firstChild;
    // The file end is cumulative; firstFile of the next directory reads it.
    directory.fileEnd = m_files.size();
    directory.state = state;
    directory.flags = flags;
    m_open = false;
    ++m_filled;
}

void Snapshot::reserveLike(const Snapshot &other)
{
    const auto roomFor = [](std::size_t size) { return size + size / 64 + 64; };
    m_directories.reserve(roomFor(other.m_directories.size()));
    m_directoryNames.reserve(roomFor(other.m_directoryNames.size()));
    m_files.reserveLike(other.m_files);
}

void Snapshot::finish()
{
    if (m_filled != m_directories.size() || m_open)
        throw std::logic_error("a snapshot was finished with folders left unfilled");
    ShrinkIfLoose(m_directories);
    ShrinkIfLoose(m_directoryNames);
    m_files.shrinkIfLoose();

    // Gone directories are left out, so find never returns them; the index is still sized for all
    // directories.
    m_index.reset(m_directories.size());
    for (std::uint32_t d = 0; d < m_directories.size(); ++d)
        if (m_directories[d].state != DirectoryState::Gone)
            m_index.insert(mix(m_directories[d].hash), d);
}

} // namespace tarnwick
