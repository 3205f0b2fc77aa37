/*
 * Converts text between UTF-8 and UTF-16 through the Win32 code-page calls, and reads registry
 * text values into wide strings. Each conversion calls the API twice: first with no buffer to
 * learn the length, then into a string of exactly that size.
 */
#include "text.h"

#include "core/os/wide_text.h"

#include <windows.h>

namespace tarnwick::win32 {

std::wstring Wide(std::string_view utf8)
{
    // A zero length counts as failure for the conversion call, so empty input returns early.
    if (utf8.empty())
        return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), result.data(), length);
    return result;
}

std::string Narrow(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), length, nullptr,
                          nullptr);
    return result;
}

std::string ErrorText(unsigned long code)
{
    return os::ErrorText(code);
}

std::optional<std::wstring> RegistryText(HKEY key, const wchar_t *subkey, const wchar_t *name)
{
    std::wstring value(64, L'\0');
    for (;;) {
        DWORD bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        const LSTATUS status = ::RegGetValueW(key, subkey, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                                              nullptr, value.data(), &bytes);
        if (status == ERROR_MORE_DATA) {
            // On ERROR_MORE_DATA, bytes holds the size needed; one extra char covers an odd byte
            // count, then the read is retried.
            value.resize(bytes / sizeof(wchar_t) + 1);
            continue;
        }
        if (status != ERROR_SUCCESS)
            return std::nullopt;
        // bytes counts any terminating nulls, e.g. "abc" gives 8 bytes, 4 chars, then 3 once
        // trimmed.
        value.resize(bytes / sizeof(wchar_t));
        while (!value.empty() && value.back() == L'\0')
            value.pop_back();
        return value;
    }
}

} // namespace tarnwick::win32
