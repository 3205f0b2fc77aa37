#pragma once

#include <cstdint>
#include <ctime>

namespace tarnwick::os {

// A file's last-write time: whole seconds since 1 January 1970 00:00:00 UTC. Fractions of a second are dropped
// where the time is read, so two writes within one second count as one time.
using FileTime = std::int64_t;

// A Windows file time (100-nanosecond units since 1 January 1601) in the same count.
constexpr FileTime FileTimeFromTicks(std::uint64_t ticks)
{
    return static_cast<FileTime>(ticks / 10000000ULL) - 11644473600LL;
}

// The time as a local calendar time under the zone's rules for that date (tm_year, tm_mon, tm_mday, tm_hour,
// tm_min and tm_sec are set; a leap second reads as 59); false when the platform cannot convert it.
bool LocalTime(FileTime time, std::tm &local);

} // namespace tarnwick::os
