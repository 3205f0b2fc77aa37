#pragma once

#include "core/os/log_file.h"
#include "core/pass/monitor_pass.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// The title without a last word "Software" (blanks around it ignored), trimmed of blanks; otherwise unchanged.
std::string DropLastWord(std::string_view title);

// The text without any of the characters $ / \ * : ? < > | # ' blank . , " ( ) - + = % ; } { and tab.
std::string StripFileNameChars(std::string_view text);

// "<temporary folder><separator><base name>.txt", the base name made from the product title by DropLastWord and
// StripFileNameChars ("Tarnwick" gives Tarnwick.txt).
std::string HistoryLogPath(std::string_view productTitle, std::string_view temporaryFolder);

// "<date and time as text> <action> <full path>" and the line end.
std::string HistoryLine(std::string_view timeText, ChangeKind kind, std::string_view path);

// Whether the log is there, without reading it.
os::LogReading ProbeHistoryLog(const std::string &path);
// The whole log.
os::LogReading ReadHistoryLog(const std::string &path);

} // namespace tarnwick
