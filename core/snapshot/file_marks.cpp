/*
 * Keeps the marks of a snapshot's files as MarkedFile entries ordered by file index, together with
 * latent-link names for each directory, packed into one string with end offsets. Every lookup uses
 * lower_bound on these orders, so add and copy keep the vector sorted only when called with rising
 * file indexes, and addLatentLink keeps its list sorted only with rising directory indexes. set
 * and setCovered edit entries in place and keep the order.
 */
#include "core/snapshot/file_marks.h"

#include <algorithm>

namespace tarnwick {

namespace {

bool byFile(const os::MarkedFile &marked, std::uint32_t file)
{
    return marked.file < file;
}

} // namespace

std::span<const os::MarkedFile> FileMarks::files(std::uint32_t first, std::uint32_t end) const
{
    // The range is half-open: first 10 and end 20 give the entries for files 10 through 19.
    const auto begin = std::lower_bound(m_marked.begin(), m_marked.end(), first, byFile);
    return {begin, std::lower_bound(begin, m_marked.end(), end, byFile)};
}

std::vector<std::string_view> FileMarks::latentLinks(std::uint32_t directory) const
{
    std::vector<std::string_view> names;
    auto it = std::lower_bound(m_latentLinks.begin(), m_latentLinks.end(), directory,
                               [](const LatentLink &link, std::uint32_t d) { return link.directory < d; });
    for (; it != m_latentLinks.end() && it->directory == directory; ++it) {
        // Each link stores only where its name ends, and the name starts where the previous link's
        // name ended, or at 0. Names 'a' then 'bc' give ends 1 and 3, so the second name spans
        // offsets 1 to 3.
        const std::uint32_t begin = it == m_latentLinks.begin() ? 0 : (it - 1)->nameEnd;
        names.push_back(std::string_view(m_latentNames).substr(begin, it->nameEnd - begin));
    }
    return names;
}

void FileMarks::add(std::uint32_t base, const std::vector<os::MarkedFile> &marked)
{
    for (os::MarkedFile file : marked) {
        // The marks arrive numbered within their batch; base shifts them to the files' positions
        // in the snapshot.
        file.file += base;
        m_marked.push_back(std::move(file));
    }
}

void FileMarks::copy(const FileMarks &from, std::uint32_t first, std::uint32_t end, std::uint32_t position)
{
    for (const os::MarkedFile &file : from.files(first, end)) {
        m_marked.push_back(file);
        // Renumbers each entry from the source range to the destination: file 12 copied with first
        // 10 and position 100 becomes 102.
        m_marked.back().file = file.file - first + position;
    }
}

void FileMarks::set(std::uint32_t file, os::MarkedFile marked)
{
    marked.file = file;
    const auto found = std::lower_bound(m_marked.begin(), m_marked.end(), file, byFile);
    const bool present = found != m_marked.end() && found->file == file;
    // Zero marks mean no entry, so setting zero erases a present entry and inserts nothing; the
    // vector holds only marked files.
    if (present && marked.marks != 0)
        *found = std::move(marked);
    else if (present)
        m_marked.erase(found);
    else if (marked.marks != 0)
        m_marked.insert(found, std::move(marked));
}

void FileMarks::addLatentLink(std::uint32_t directory, std::string_view name)
{
    m_latentNames.append(name);
    m_latentLinks.push_back({directory, static_cast<std::uint32_t>(m_latentNames.size())});
}

void FileMarks::copyLatentLinks(const FileMarks &from, std::uint32_t fromDirectory, std::uint32_t directory)
{
    for (const std::string_view name : from.latentLinks(fromDirectory))
        addLatentLink(directory, name);
}

void FileMarks::setCovered(const std::vector<std::uint32_t> &files)
{
    // Clears the covered bit everywhere first. Each search then starts at the previous hit, which
    // relies on files being in rising order; a file with no entry gains no mark.
    for (os::MarkedFile &marked : m_marked)
        marked.marks &= static_cast<std::uint8_t>(~os::kCovered);
    auto it = m_marked.begin();
    for (const std::uint32_t file : files) {
        it = std::lower_bound(it, m_marked.end(), file, byFile);
        if (it != m_marked.end() && it->file == file)
            it->marks |= os::kCovered;
    }
}

void FileMarks::reserveLike(const FileMarks &other)
{
    // Reserves the other's count plus about a sixty-fourth plus 16: 6400 entries reserve 6516.
    m_marked.reserve(other.m_marked.size() + other.m_marked.size() / 64 + 16);
}

void FileMarks::shrinkToFit()
{
    // Shrinks only when the spare capacity exceeds an eighth of the size plus 1024; at size 8000
    // that takes more than 2024 spare slots, so small slack never costs a reallocation.
    if (m_marked.capacity() - m_marked.size() > m_marked.size() / 8 + 1024)
        m_marked.shrink_to_fit();
}

} // namespace tarnwick
