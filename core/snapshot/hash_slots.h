#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnwick {

// Positions by hash, with open addressing: built once, looked up many times. The table is a power of two at least
// twice the number of positions (at least 16), so a probe always meets an empty slot and ends.
class HashSlots
{
public:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    // Room for count positions; what was there goes.
    void reset(std::size_t count);
    // After reset: at most count positions (below kNone) in all.
    void insert(std::uint64_t hash, std::uint32_t position);
    bool empty() const { return m_slots.empty(); }
    std::size_t capacity() const { return m_slots.size(); }

    // The first position inserted under the hash for which match(position) is true, or kNone.
    template<typename Match>
    std::uint32_t find(std::uint64_t hash, Match &&match) const
    {
        if (m_slots.empty())
            return kNone;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t slot = hash & mask; m_slots[slot] != 0; slot = (slot + 1) & mask)
            if (match(m_slots[slot] - 1))
                return m_slots[slot] - 1;
        return kNone;
    }

private:
    std::vector<std::uint32_t> m_slots; // position + 1; 0 is empty
};

} // namespace tarnwick
