#pragma once

// The system calls that keep a file of the user's own between runs: read whole, replaced whole at once, or
// added to at its end. A file is opened on its own path, never through a link, and must be a regular file of
// the user's; what these files hold is for the layer above to say.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tarnwick::os {

enum class FileProblem : std::uint8_t {
    None,
    Absent, // nothing stands at the path, or its folder is missing
    Link, // a symbolic link (on Windows any reparse point) stands at the path
    Folder, // a folder stands at the path
    NotFile, // something else than a regular file: a FIFO, a device, a socket
    OtherOwner, // a file of another user
    NoSpace, // the disk, or the user's share of it, is full
    Failed, // anything else; the text says what
};

struct FileStatus {
    FileProblem problem = FileProblem::None;
    std::string text; // the system's words for a failure

    bool ok() const { return problem == FileProblem::None; }
};

struct FileContents {
    FileStatus status;
    std::string bytes;
};

// The folder for what the program keeps between runs, ending with a separator: $XDG_STATE_HOME/<name>/, or
// ~/.local/state/<name>/ when that is unset; the local application data folder's <name>\ on Windows. Empty when
// neither the variable nor a home folder is known.
std::string StateFolder(std::string_view name);

// The whole file.
FileContents ReadStateFile(const std::string &path);

// Puts a new file made of the chunks (each call gives the next; an empty one ends them) in place of the one at
// the path in one step, so that after a crash or a power loss at any moment the path holds the old file or the
// new one whole: written to "<path>.new" (readable by its owner only), flushed, renamed over the path, and the
// folder flushed. The folders leading to the path are made (owner only) when missing. A link at the path is
// replaced, never followed. On failure the old file is left as it was and nothing new stays.
FileStatus ReplaceStateFile(const std::string &path, const std::function<std::string_view()> &nextChunk);

// Writes the bytes at offset size (the file, which must be at least that long, is cut back to it first) and
// flushes them. After a crash the file holds its first size bytes followed by a prefix of the bytes; after a
// failure, its first size bytes (and a prefix of the bytes only when cutting back failed too).
FileStatus AppendToStateFile(const std::string &path, std::uint64_t size, std::string_view bytes);

// Deletes the file and a "<path>.new" left by a replacement that was cut short. A link is deleted as itself, a
// folder is left. Absent files are no failure.
FileStatus RemoveStateFile(const std::string &path);

} // namespace tarnwick::os
