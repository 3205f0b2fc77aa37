/*
 * Tells a directory reader whether a file's recorded time can be reused. Names from reports, and
 * every marked file of the record, are refused. Any other name is looked for first just after the
 * previous hit, then through a NameIndex built on the first miss.
 */
#include "core/walk/read_hint.h"

namespace tarnwick {

ReadHint::ReadHint(const Snapshot &previous, std::uint32_t directory, const std::vector<std::string> &changed)
    : m_previous(previous)
    , m_first(previous.firstFile(directory))
    , m_end(previous.fileEnd(directory))
    , m_next(m_first)
    , m_changed(changed.begin(), changed.end())
{
    // marked files are examined whatever reports said
    for (const os::MarkedFile &marked : previous.markedFiles(directory))
        m_changed.insert(previous.fileName(marked.file));
}

std::optional<FileTime> ReadHint::unchangedTime(std::string_view name)
{
    if (m_changed.contains(name))
        return std::nullopt;
    std::uint32_t found = m_next;
    // A listing in the record's order hits m_next every time, so the index is never built.
    if (m_next >= m_end || m_previous.fileName(m_next) != name) {
        if (!m_index.built())
            m_index.build(m_previous, m_first, m_end);
        found = m_index.find(name);
    }
    if (found == Snapshot::kNone)
        return std::nullopt;
    // After a hit found through the index, the next guess resumes from the file that follows it.
    m_next = found + 1;
    return m_previous.fileTime(found);
}

} // namespace tarnwick
