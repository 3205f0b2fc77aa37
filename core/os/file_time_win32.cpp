#include "core/os/file_time.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace tarnwick::os {

bool LocalTime(FileTime time, std::tm &local)
{
    // The zone's rules for that date, not the bias in force now, so a summer time read in winter stays right.
    const LONGLONG ticks = (static_cast<LONGLONG>(time) + 11644473600LL) * 10000000LL;
    if (ticks < 0)
        return false;
    FILETIME universal {static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc {};
    SYSTEMTIME calendar {};
    if (!::FileTimeToSystemTime(&universal, &utc) || !::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &calendar))
        return false;
    local = std::tm {};
    local.tm_year = calendar.wYear - 1900;
    local.tm_mon = calendar.wMonth - 1;
    local.tm_mday = calendar.wDay;
    local.tm_hour = calendar.wHour;
    local.tm_min = calendar.wMinute;
    local.tm_sec = calendar.wSecond;
    return true;
}

} // namespace tarnwick::os
