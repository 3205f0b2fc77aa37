/*
 * Sizes and fills the slot table that find probes linearly from hash & mask.
 */
#include "core/snapshot/hash_slots.h"

namespace tarnwick {

void HashSlots::reset(std::size_t count)
{
    std::size_t capacity = 16;
    // Doubling from 16 keeps the load at most half. For example, count 20 gives 64, since 32 < 40.
    while (capacity < count * 2)
        capacity *= 2;
    m_slots.assign(capacity, 0);
}

void HashSlots::insert(std::uint64_t hash, std::uint32_t position)
{
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = hash & mask;
    while (m_slots[slot] != 0)
        slot = (slot + 1) & mask;
    // Adding one keeps 0 free to mean an empty slot.
    m_slots[slot] = position + 1;
}

} // namespace tarnwick
