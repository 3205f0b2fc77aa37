#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace tarnwick {

// Some writes make no report at all (through a shared memory map after the descriptor was closed): every file is
// examined again within a cycle, a share of the files at each pass, in proportion to the time since the last, going
// on where the last share ended.
class RollingExamination
{
public:
    explicit RollingExamination(std::chrono::milliseconds cycle)
        : m_cycle(cycle)
    {
    }

    struct Slice {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };
    // The files (of so many, in snapshot order) to examine again at a pass now.
    Slice next(std::uint32_t files, std::chrono::steady_clock::time_point now);

private:
    const std::chrono::milliseconds m_cycle;
    std::uint32_t m_next = 0; // where the examination goes on
    double m_dueShare = 0; // of a file, not examined yet
    std::optional<std::chrono::steady_clock::time_point> m_last;
};

} // namespace tarnwick
