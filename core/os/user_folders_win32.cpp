/*
 * Finds the folder for temporary files as UTF-8 from a non-empty TEMP variable, else from
 * GetTempPathW, without the trailing backslash that call leaves.
 */
#include "core/os/user_folders.h"

#include "core/os/wide_text.h"

#include <cstdlib>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace tarnwick::os {

std::string TemporaryFolder()
{
    // A TEMP value holding a lone surrogate cannot be strict UTF-8, so it gives an empty string.
    if (const wchar_t *temp = ::_wgetenv(L"TEMP"); temp != nullptr && *temp != L'\0')
        return Utf8FromWide(temp).value_or(std::string());
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
    std::string folder = length > 0 ? Utf8FromWide(std::wstring_view(buffer, length)).value_or(std::string()) : "C:\\";
    if (folder.size() > 3 && folder.back() == '\\')
        folder.pop_back();
    return folder;
}

} // namespace tarnwick::os
