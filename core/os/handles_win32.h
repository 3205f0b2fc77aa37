#pragma once

// The Windows handles, for the os/ files of Windows.

#include "core/os/unique_handle.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <string_view>

namespace tarnwick::os {

// A kernel handle: calls that fail give either null or INVALID_HANDLE_VALUE, so both hold nothing.
struct KernelHandleTraits {
    using Handle = HANDLE;
    static HANDLE invalid() { return nullptr; }
    static bool valid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static bool close(HANDLE handle) { return ::CloseHandle(handle) != 0; }
};
using KernelHandle = UniqueHandle<KernelHandleTraits>;

// A directory search of FindFirstFileExW.
struct FindHandleTraits {
    using Handle = HANDLE;
    static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
    static bool valid(HANDLE handle) { return handle != INVALID_HANDLE_VALUE; }
    static bool close(HANDLE handle) { return ::FindClose(handle) != 0; }
};
using FindHandle = UniqueHandle<FindHandleTraits>;

// Writes all of the bytes at the file's position, in calls of at most a gibibyte.
inline bool WriteAll(HANDLE file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > 1U << 30 ? 1U << 30 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr))
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// Appends what is left of the file to text. 0, or the error of the read that failed (text is then cleared).
inline DWORD ReadToEnd(HANDLE file, std::string &text)
{
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
            const DWORD error = ::GetLastError();
            text.clear();
            return error;
        }
        if (got == 0)
            return 0;
        text.append(buffer, got);
    }
}

} // namespace tarnwick::os
