#pragma once

// The history log file's I/O: appending, reading and deleting, each refusing what may have been planted at the
// path in a shared temporary folder.

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::os {

#ifdef _WIN32
inline constexpr std::string_view kLineEnd = "\r\n";
#else
inline constexpr std::string_view kLineEnd = "\n";
#endif

// Appends the text at the end of the file in one open, write and close, creating the file (readable by its
// owner only) when it is missing. A symbolic link, anything but a regular file, or a file of another user at the
// path is refused, so that nothing planted in a shared temporary folder can redirect or block the writes. A log
// that does not end with a line end (an earlier write cut short) gets one first, and a write that fails puts the
// file back to its size before it, so every line stays whole. Returns a description of the failure, or nothing.
std::optional<std::string> WriteTextFile(std::string_view text, const std::string &path);

// What a read of the log found. The log is opened as safely as for appending: no link followed, never blocking
// (a FIFO planted at the path is refused, not waited on), a regular file of the user's.
struct LogReading {
    enum class State { Absent, Present, Refused };
    State state = State::Absent;
    std::string text; // the whole log, when it was asked for and is present
    std::string error; // why it was refused
};

// Opens the log as safely as WriteTextFile does and, when asked, reads all of it.
LogReading ReadLogFile(const std::string &path, bool wantText);

// Deletes the file; when that fails, makes it writable and tries once more, so a read-only file goes too. A link
// is deleted as itself. A file that still cannot be deleted is left without a word.
void DeleteFileForced(const std::string &path) noexcept;

} // namespace tarnwick::os
