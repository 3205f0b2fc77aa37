#pragma once

#include "app/toolkit.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::win32 {

// The dialog IDs of the exclusions dialog's controls beside IDOK and IDCANCEL.
enum ExclusionsDialogId : int {
    kPatternsId = 100, // the patterns, one a line
    kProblemsId = 101, // what the check found wrong
    kCommonPatternsId = 102,
};

// The exclusion patterns' dialog, modal to the owner: one pattern a line, the common patterns added by a button,
// OK and Cancel. OK asks the check, and what is wrong stays shown until it is mended or the dialog cancelled. The
// text accepted (line feeds between lines), or nothing when cancelled or ended from outside.
std::optional<std::string> EditExclusions(HWND owner, std::string_view text, const app::PatternCheck &check);

} // namespace tarnwick::win32
