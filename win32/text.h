#pragma once

// The edge between app/'s UTF-8 texts and the wide Win32 calls.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::win32 {

std::wstring Wide(std::string_view utf8);
// A lone surrogate, which has no UTF-8 form, becomes U+FFFD.
std::string Narrow(std::wstring_view text);

// The system's description of an error code (GetLastError, a registry call's result), without the final full stop.
std::string ErrorText(unsigned long code);

// A text value (REG_SZ or REG_EXPAND_SZ, unexpanded) of the registry, of any length; nothing when it is absent, of
// another type or cannot be read. subkey may be null: the value is then one of key itself.
std::optional<std::wstring> RegistryText(HKEY key, const wchar_t *subkey, const wchar_t *name);

} // namespace tarnwick::win32
