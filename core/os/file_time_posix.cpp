/*
 * Converts with localtime_r under the zone's rules for that date, clamping a leap second to 59.
 */
#include "core/os/file_time.h"

namespace tarnwick::os {

bool LocalTime(FileTime time, std::tm &local)
{
    const auto seconds = static_cast<std::time_t>(time);
    if (localtime_r(&seconds, &local) == nullptr)
        return false;
    if (local.tm_sec > 59)
        local.tm_sec = 59;
    return true;
}

} // namespace tarnwick::os
