#pragma once

#include "core/os/file_time.h"

#include <cstdint>

namespace tarnwick {

// A local date and time as days since 30 December 1899 00:00:00, the fraction being the time of day.
using Date = double;

using os::FileTime;

struct DateParts {
    int year = 1899;
    int month = 12; // 1..12
    int day = 30; // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The date of a local calendar time (no range checks beyond the calendar arithmetic).
Date DateFromParts(const DateParts &parts);
DateParts PartsFromDate(Date date);

// A file time converted to local time, as a Date. Times the platform cannot convert give Date 0.
Date FileTimeToDate(FileTime time);

// The current local date and time, to the second.
Date CurrentDate();

// Days of the month (1..12) in the year.
int DaysInMonth(int year, int month);
// The day of a date, counted from 30 December 1899 (day 0).
std::int64_t DayCount(const DateParts &parts);
// The day of the week, 0 = Sunday.
int Weekday(const DateParts &parts);

// Whole seconds of a Date's time of day (0..86399).
int SecondsOfDay(Date date);

} // namespace tarnwick
