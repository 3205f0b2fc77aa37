/*
 * Indexes one directory's files by std::hash of their names. find then compares names only along
 * one probe chain. build replaces any earlier index.
 */
#include "core/snapshot/name_index.h"

#include <functional>

namespace tarnwick {

void NameIndex::build(const Snapshot &snapshot, std::uint32_t first, std::uint32_t end)
{
    m_snapshot = &snapshot;
    m_slots.reset(end - first);
    for (std::uint32_t i = first; i < end; ++i)
        m_slots.insert(std::hash<std::string_view> {}(snapshot.fileName(i)), i);
}

std::uint32_t NameIndex::find(std::string_view name) const
{
    // Before any build there is nothing to look in, so nothing is found.
    if (m_snapshot == nullptr)
        return Snapshot::kNone;
    return m_slots.find(std::hash<std::string_view> {}(name),
                        [&](std::uint32_t file) { return m_snapshot->fileName(file) == name; });
}

} // namespace tarnwick
