#pragma once

// Windows only: between the engine's UTF-8 names and the wide calls, and the system's words for an error.

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::os {

// Names as UTF-16 and as the UTF-8 that the engine holds; a lone surrogate, which UTF-8 cannot hold, is
// encoded like any other code point (WTF-8) so that the name can be opened as it was listed.
std::string Wtf8FromWide(std::wstring_view text);
std::wstring WideFromWtf8(std::string_view text);
// Strict UTF-8: nothing when the text holds a lone surrogate.
std::optional<std::string> Utf8FromWide(std::wstring_view text);

// A path for the wide calls, in the \\?\ form past the classic length limit.
std::wstring Win32Path(const std::string &path);

// The system's description of an error code, without the final full stop.
std::string ErrorText(unsigned long code);

} // namespace tarnwick::os
