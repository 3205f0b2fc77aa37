#pragma once

#include "core/text/date.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// How a Date is written as text: Qt-style patterns (d dd ddd dddd M MM MMM MMMM yy yyyy h hh H HH m mm s ss
// AP ap A a, 'quoted text'), with the names the locale gives. The application fills it from the user's
// locale; the defaults are a neutral form that tests and tools can rely on.
struct DateTextFormat {
    std::string datePattern = "yyyy-MM-dd";
    std::string timePattern = "HH:mm:ss";
    std::string amText = "AM";
    std::string pmText = "PM";
    std::string monthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
    std::string shortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string dayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    std::string shortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
};

// The date, a blank and the time; the time alone when the day count is zero, the date alone when the time
// of day is exactly midnight.
std::string DateToText(Date date, const DateTextFormat &format);

// The inverse of DateToText under the same format: a date and time, a time alone or a date alone (a text that
// reads as either is the time).
std::optional<Date> TextToDate(std::string_view text, const DateTextFormat &format);

} // namespace tarnwick
