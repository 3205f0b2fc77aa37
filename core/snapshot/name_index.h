#pragma once

#include "core/snapshot/hash_slots.h"
#include "core/snapshot/snapshot.h"

#include <cstdint>
#include <string_view>

namespace tarnwick {

// The files of one directory of a snapshot (first to end) by name, for what looks names up: the comparison of a
// directory, and a listing that takes unchanged times over.
class NameIndex
{
public:
    // Indexes the files first to end of the snapshot, which must outlive the index or the next build.
    void build(const Snapshot &snapshot, std::uint32_t first, std::uint32_t end);
    bool built() const { return m_snapshot != nullptr; }
    // The file with the name, or Snapshot::kNone.
    std::uint32_t find(std::string_view name) const;

private:
    const Snapshot *m_snapshot = nullptr;
    HashSlots m_slots;
};

} // namespace tarnwick
