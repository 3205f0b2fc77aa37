/*
 * Converts between calendar parts and Date, a count of days from 30 December 1899 whose fraction
 * is the time of day. The calendar arithmetic works in days since 1970 through daysFromCivil and
 * civilFromDays, and kEpochOffsetDays shifts between the two counts. PartsFromDate rounds to whole
 * seconds and carries a full day over into the next one. File times are turned into local calendar
 * time before they become a Date.
 */
#include "core/text/date.h"

#include <cmath>
#include <ctime>

namespace tarnwick {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// Days from 1 January 1970 back to 30 December 1899.
constexpr std::int64_t kEpochOffsetDays = 25569;

// Days since 1 January 1970 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // January and February count as months 11 and 12 of the year before, so a leap day falls at
    // the end of the shifted year.
    y -= m <= 2;
    // Rounds down for negative years too, so that yoe is always in 0..399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int &year, int &month, int &day)
{
    z += 719468;
    // An era is 146097 days, which is 400 years; subtracting 146096 makes the division round down
    // for negative z.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Shifted months 11 and 12 are January and February of the next calendar year.
    year = static_cast<int>(y + (month <= 2));
}

bool isLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Day of the week, 0 = Sunday, of a day counted from 1 January 1970 (a Thursday).
int weekdayFromDays(std::int64_t days)
{
    // For days -4 and up, (days + 4) % 7. Below that, C++'s remainder is negative and +6 brings it
    // into 0..6: days -5 gives 0 % 7 + 6 = 6, a Saturday.
    return static_cast<int>(days >= -4 ? (days + 4) % 7 : (days + 5) % 7 + 6);
}

std::int64_t daysSince1970(const DateParts &parts)
{
    return daysFromCivil(parts.year, static_cast<unsigned>(parts.month), static_cast<unsigned>(parts.day));
}

} // namespace

int DaysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The array is indexed with month - 1 without a check, so month must be 1..12.
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

std::int64_t DayCount(const DateParts &parts)
{
    return daysSince1970(parts) + kEpochOffsetDays;
}

int Weekday(const DateParts &parts)
{
    return weekdayFromDays(daysSince1970(parts));
}

Date DateFromParts(const DateParts &parts)
{
    const std::int64_t day = DayCount(parts);
    // Example: day -1 with 06:00 gives fraction 0.25 and Date -1.25, not -0.75.
    const double fraction = (parts.hour * 3600.0 + parts.minute * 60.0 + parts.second) / kSecondsPerDay;
    // Before the epoch the fraction still counts forward from the start of the day, as stored dates do.
    return day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
}

DateParts PartsFromDate(Date date)
{
    double whole = std::trunc(date);
    // Rounding can reach 86400; for example, 0.9999999 rounds to the next midnight, which the step
    // below carries into the day.
    auto seconds = static_cast<std::int64_t>(std::llround(std::fabs(date - whole) * kSecondsPerDay));
    auto day = static_cast<std::int64_t>(whole);
    if (seconds >= kSecondsPerDay) {
        seconds -= kSecondsPerDay;
        day += 1;
    }
    DateParts parts;
    civilFromDays(day - kEpochOffsetDays, parts.year, parts.month, parts.day);
    parts.hour = static_cast<int>(seconds / 3600);
    parts.minute = static_cast<int>(seconds / 60 % 60);
    parts.second = static_cast<int>(seconds % 60);
    return parts;
}

Date FileTimeToDate(FileTime time)
{
    std::tm local {};
    if (!os::LocalTime(time, local))
        return 0;
    // tm_year counts from 1900 and tm_mon from 0.
    return DateFromParts(
        {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec});
}

Date CurrentDate()
{
    return FileTimeToDate(static_cast<FileTime>(std::time(nullptr)));
}

int SecondsOfDay(Date date)
{
    const DateParts parts = PartsFromDate(date);
    return parts.hour * 3600 + parts.minute * 60 + parts.second;
}

} // namespace tarnwick
