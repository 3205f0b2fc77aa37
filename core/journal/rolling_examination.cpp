/*
 * Turns the time since the previous pass into a number of files to examine again, carrying any
 * fraction of a file to later passes and going on where the last slice ended.
 */
#include "core/journal/rolling_examination.h"

#include <algorithm>
#include <cmath>

namespace tarnwick {

RollingExamination::Slice RollingExamination::next(std::uint32_t files, std::chrono::steady_clock::time_point now)
{
    Slice slice;
    if (m_last && files > 0) {
        const double share = std::chrono::duration<double>(now - *m_last) / m_cycle;
        // With a 60 s cycle, 100 files and 3 s elapsed, 5 files fall due; the cap means that even
        // after a long gap, no file is examined more than once in a pass.
        m_dueShare = std::min(m_dueShare + share * files, double(files));
        slice.count = static_cast<std::uint32_t>(std::floor(m_dueShare));
        m_dueShare -= slice.count;
        slice.first = m_next % files;
        m_next = static_cast<std::uint32_t>((std::uint64_t {slice.first} + slice.count) % files);
    }
    m_last = now;
    return slice;
}

} // namespace tarnwick
