#pragma once

#include "core/os/directory_listing.h"
#include "core/snapshot/file_marks.h"
#include "core/text/date.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// The files of a snapshot in its order, each directory's together: names back to back, last-write times and the
// marks of the few that carry any. Positions are 32-bit, which bounds what one snapshot holds.
class FileTable
{
public:
    std::uint32_t size() const { return static_cast<std::uint32_t>(m_times.size()); }
    std::string_view name(std::uint32_t i) const
    {
        const std::uint32_t begin = i == 0 ? 0 : m_nameEnds[i - 1];
        return std::string_view(m_names).substr(begin, m_nameEnds[i] - begin);
    }
    FileTime time(std::uint32_t i) const { return m_times[i]; }
    void setTime(std::uint32_t i, FileTime time) { m_times[i] = time; }
    const FileMarks &marks() const { return m_marks; }
    FileMarks &marks() { return m_marks; }

    void add(std::string_view name, FileTime time);
    // A listing's files: the names back to back, each ending at its nameEnds entry; marked: by index into them.
    void add(std::string_view names, const std::vector<std::uint32_t> &nameEnds, const std::vector<FileTime> &times,
             const std::vector<os::MarkedFile> &marked);
    // Files first to end of another table, with their marks.
    void copy(const FileTable &from, std::uint32_t first, std::uint32_t end);

    void reserveLike(const FileTable &other);
    void shrinkIfLoose();

private:
    // Throws std::length_error when so many more would not fit.
    void checkRoom(std::size_t files, std::size_t nameBytes) const;

    std::string m_names;
    std::vector<std::uint32_t> m_nameEnds;
    std::vector<FileTime> m_times;
    FileMarks m_marks;
};

// Gives back the room a vector holds beyond what it needs, when that is much.
template<typename Vector>
void ShrinkIfLoose(Vector &vector)
{
    if (vector.capacity() - vector.size() > vector.size() / 8 + 1024)
        vector.shrink_to_fit();
}

} // namespace tarnwick
