#include "core/os/log_file.h"

#include "core/os/handles_win32.h"
#include "core/os/wide_text.h"

#include <mutex>

namespace tarnwick::os {

namespace {

// Refuses a reparse point (a link planted at the path) and anything but a file: the handle was opened on the
// path itself, without following it.
std::optional<std::string> checkLogFile(HANDLE file, const std::string &path, const char *notDone, LARGE_INTEGER &size)
{
    BY_HANDLE_FILE_INFORMATION information {};
    if (!::GetFileInformationByHandle(file, &information))
        return "Cannot inspect the history log " + path + ": " + ErrorText(::GetLastError());
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return "The history log " + path + " is a symbolic link; it was not " + notDone + ".";
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || ::GetFileType(file) != FILE_TYPE_DISK)
        return "The history log " + path + " is not a regular file; it was not " + notDone + ".";
    size.HighPart = static_cast<LONG>(information.nFileSizeHigh);
    size.LowPart = information.nFileSizeLow;
    return std::nullopt;
}

} // namespace

std::optional<std::string> WriteTextFile(std::string_view text, const std::string &path)
{
    // Two handles appending at once can lose a line (seen under Wine): one writer at a time in this process.
    static std::mutex writer;
    const std::lock_guard lock(writer);

    const HANDLE file = ::CreateFileW(Win32Path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "Cannot open the history log " + path + ": " + ErrorText(::GetLastError());
    LARGE_INTEGER before {};
    std::optional<std::string> failure = checkLogFile(file, path, "written", before);
    if (!failure) {
        // A log cut short in the middle of a line gets its line end first.
        std::string_view lead;
        LARGE_INTEGER last {};
        last.QuadPart = before.QuadPart - 1;
        char byte = '\n';
        DWORD got = 0;
        if (before.QuadPart > 0 && ::SetFilePointerEx(file, last, nullptr, FILE_BEGIN) &&
            ::ReadFile(file, &byte, 1, &got, nullptr) && got == 1 && byte != '\n')
            lead = kLineEnd;
        if (!::SetFilePointerEx(file, before, nullptr, FILE_BEGIN) || !WriteAll(file, lead) || !WriteAll(file, text)) {
            const DWORD error = ::GetLastError();
            // Nothing half-written stays: the file goes back to the size it had.
            const bool restored = ::SetFilePointerEx(file, before, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
            failure = "Cannot write the history log " + path + ": " + ErrorText(error) +
                (restored ? ". Nothing of this pass was kept in it." : ". The last line written may be incomplete.");
        }
    }
    if (!::CloseHandle(file) && !failure)
        failure = "Cannot close the history log " + path + ": " + ErrorText(::GetLastError());
    return failure;
}
LogReading ReadLogFile(const std::string &path, bool wantText)
{
    LogReading reading;
    const HANDLE file =
        ::CreateFileW(Win32Path(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return reading;
        reading.state = LogReading::State::Refused;
        reading.error = "Cannot open the history log " + path + ": " + ErrorText(error);
        return reading;
    }
    LARGE_INTEGER size {};
    if (auto refused = checkLogFile(file, path, "read", size)) {
        reading.state = LogReading::State::Refused;
        reading.error = *refused;
    } else {
        reading.state = LogReading::State::Present;
        if (wantText) {
            reading.text.reserve(static_cast<std::size_t>(size.QuadPart));
            if (const DWORD error = ReadToEnd(file, reading.text); error != 0) {
                reading.state = LogReading::State::Refused;
                reading.error = "Cannot read the history log " + path + ": " + ErrorText(error);
            }
        }
    }
    ::CloseHandle(file);
    return reading;
}

void DeleteFileForced(const std::string &path) noexcept
{
    if (path.empty())
        return;
    try {
        const std::wstring name = Win32Path(path);
        if (::DeleteFileW(name.c_str()))
            return;
        // A read-only file goes too: clear the attribute, then try once more.
        const DWORD attributes = ::GetFileAttributesW(name.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES ||
            (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            return;
        ::SetFileAttributesW(name.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
        ::DeleteFileW(name.c_str());
    } catch (...) {
        // best effort: the history view is cleared whatever happens here
    }
}

} // namespace tarnwick::os
