/*
 * Appends files to a table of back-to-back names, cumulative name ends and times, keeps the marks
 * in step, and sizes or trims the buffers. Each append first calls checkRoom, so that positions
 * and name offsets fit in 32 bits. A listing's add and copy both rebase name ends onto the bytes
 * already held. Marks are added with positions counted in this table.
 */
#include "core/snapshot/file_table.h"

#include <stdexcept>

namespace tarnwick {

void FileTable::checkRoom(std::size_t files, std::size_t nameBytes) const
{
    // With >= the file count stays below UINT32_MAX. Name bytes may reach UINT32_MAX exactly, the
    // largest end a uint32 holds.
    if (m_times.size() + files >= UINT32_MAX || m_names.size() + nameBytes > UINT32_MAX)
        throw std::length_error("too many files to keep in memory");
}

void FileTable::add(std::string_view name, FileTime time)
{
    checkRoom(1, name.size());
    m_names.append(name);
    m_nameEnds.push_back(static_cast<std::uint32_t>(m_names.size()));
    m_times.push_back(time);
}

void FileTable::add(std::string_view names, const std::vector<std::uint32_t> &nameEnds,
                    const std::vector<FileTime> &times, const std::vector<os::MarkedFile> &marked)
{
    checkRoom(nameEnds.size(), names.size());
    // size() is taken before anything is appended, so the marks' listing indexes become positions
    // of this table. For example, with 10 files held, a mark on listing file 2 lands on position
    // 12.
    m_marks.add(size(), marked);
    // A listing's name ends count from its first name, so each is shifted by base. With 100 bytes
    // already held, ends {3, 7} become {103, 107}.
    const auto base = static_cast<std::uint32_t>(m_names.size());
    m_names.append(names);
    const std::size_t first = m_nameEnds.size();
    m_nameEnds.insert(m_nameEnds.end(), nameEnds.begin(), nameEnds.end());
    for (std::size_t i = first; i < m_nameEnds.size(); ++i)
        m_nameEnds[i] += base;
    m_times.insert(m_times.end(), times.begin(), times.end());
}

void FileTable::copy(const FileTable &from, std::uint32_t first, std::uint32_t end)
{
    if (first == end)
        return;
    // A file's name starts where the previous file's ends, so the range for first to end runs from
    // the end before first to the end of end - 1.
    const std::uint32_t nameBegin = first == 0 ? 0 : from.m_nameEnds[first - 1];
    const std::uint32_t nameEnd = from.m_nameEnds[end - 1];
    checkRoom(end - first, nameEnd - nameBegin);
    const auto base = static_cast<std::uint32_t>(m_names.size());
    m_names.append(std::string_view(from.m_names).substr(nameBegin, nameEnd - nameBegin));
    for (std::uint32_t i = first; i < end; ++i)
        m_nameEnds.push_back(from.m_nameEnds[i] - nameBegin + base);
    // This must come before the times are inserted: size() counts m_times, so it still gives the
    // position of the first copied file.
    m_marks.copy(from.m_marks, first, end, size());
    m_times.insert(m_times.end(), from.m_times.begin() + first, from.m_times.begin() + end);
}

void FileTable::reserveLike(const FileTable &other)
{
    // Adds 1/64 plus 64 entries of slack. For example, 6400 becomes 6564.
    const auto roomFor = [](std::size_t size) { return size + size / 64 + 64; };
    m_names.reserve(roomFor(other.m_names.size()));
    m_nameEnds.reserve(roomFor(other.m_nameEnds.size()));
    m_times.reserve(roomFor(other.m_times.size()));
    m_marks.reserveLike(other.m_marks);
}

void FileTable::shrinkIfLoose()
{
    ShrinkIfLoose(m_names);
    ShrinkIfLoose(m_nameEnds);
    ShrinkIfLoose(m_times);
    // Marks are shrunk outright rather than by the looseness test used for the other buffers.
    m_marks.shrinkToFit();
}

} // namespace tarnwick
