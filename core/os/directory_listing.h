#pragma once

// Listing one directory, with its files' last-write times.

#include "core/os/file_status.h"
#include "core/os/file_time.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::os {

// Why a file's time can change with no report about its directory.
enum FileMark : std::uint8_t {
    kOtherNames = 1, // it has other names (hard links), and can be written under those
    kSymbolicLink = 2, // a symbolic link to a file, whose time is that of a file elsewhere
    // The file is open for writing under another name (not a listing's mark: the journal knows it), and can be
    // written with no report until it is closed.
    kOpenForWriting = 4,
    // Every change of it is reported somewhere in the watched trees, under another name of it or at the file a link
    // leads to (not a listing's mark: the journal finds it out), so it is examined when that report comes.
    kCovered = 8,
};

struct MarkedFile {
    std::uint32_t file;
    std::uint8_t marks;
    FileIdentity identity; // the file it is; for a link, the file it leads to
    std::uint32_t names = 0; // how many names that file has
    std::string target; // a link: the path of the file it leads to, with no link on the way; empty when not known

    bool operator==(const MarkedFile &) const = default;
};

enum class ReadStatus {
    Ok,
    Vanished, // gone, or no longer a directory
    Unreadable, // exists, but its names cannot be listed or its entries cannot be examined (permission, I/O error)
    Failed, // any other failure; described in DirectoryContents::error
};

struct DirectoryContents {
    ReadStatus status = ReadStatus::Ok;
    std::string error;

    // The files, in the order the directory lists them: names back to back, each ending at its nameEnds entry.
    std::string names;
    std::vector<std::uint32_t> nameEnds;
    std::vector<FileTime> times;
    // Which file each is, where the listing examined it ({0, 0} where it took a known time).
    std::vector<FileIdentity> identities;

    // The subdirectories (names only), in the order the directory lists them.
    std::vector<std::string> subfolders;

    // The files whose times can change with no report about this directory (index into the files, and why), in
    // listing order.
    std::vector<MarkedFile> marked;
    // A file left out (options.skipTilde) has other names: one of them may be monitored elsewhere.
    bool skippedWithOtherNames = false;
    // Symbolic links that lead to no file now (dangling, to a folder, refused on the way): each may come to lead to
    // a file with no report about this directory.
    std::vector<std::string> latentLinks;

    std::size_t fileCount() const { return nameEnds.size(); }
    std::string_view fileName(std::size_t i) const
    {
        const std::uint32_t begin = i == 0 ? 0 : nameEnds[i - 1];
        return std::string_view(names).substr(begin, nameEnds[i] - begin);
    }
};

struct ReadOptions {
    bool files = true; // list files with their times; false lists subfolders only
    bool skipTilde = false; // leave out files whose names begin with "~"
};

// Where a listing may take the times of files it need not examine (nothing is known to have changed them).
class KnownTimes
{
public:
    // The time of a regular file of that name, when it is known; nothing when the file must be examined.
    virtual std::optional<FileTime> unchangedTime(std::string_view name) = 0;

protected:
    ~KnownTimes() = default;
};

// Lists one directory (its path ending with the separator). Every name is taken, however long the path and
// whatever bytes the name holds. followLink: whether the directory itself may be reached through a symbolic link
// (a listed folder); a subfolder found by a walk never is. Subfolders are real directories: symbolic links are
// never followed, so a link loop cannot hang a walk ("." and ".." are left out; on Windows so are folders that are
// exactly hidden and system, and everything below a listed folder that is). Files are regular files or symbolic
// links to one; FIFOs, sockets and devices are left out and never opened. known: where the times of regular files
// may come from instead of examining them; the systems whose listings give times anyway ignore it.
DirectoryContents ReadDirectory(const std::string &folder, const ReadOptions &options, bool followLink,
                                KnownTimes *known = nullptr);

// One entry examined as a listing examines it: a regular file, or a symbolic link to one (with the time and the
// identity of the file it leads to).
struct ExaminedEntry {
    enum class Kind : std::uint8_t { File, Directory, Other, Missing, Refused };
    Kind kind = Kind::Missing;
    FileTime time = 0;
    std::uint8_t marks = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t names = 0; // of the file
    std::string target; // a link: as MarkedFile::target
};
ExaminedEntry ExamineEntry(const std::string &path);

// Examines entries of one folder (its path ending with the separator) by name, holding the folder open so that
// each examination need not walk the whole path again.
class FolderExaminer
{
public:
    explicit FolderExaminer(std::string folder);
    ~FolderExaminer();
    FolderExaminer(const FolderExaminer &) = delete;
    FolderExaminer &operator=(const FolderExaminer &) = delete;

    const std::string &folder() const { return m_folder; }
    ExaminedEntry examine(std::string_view name);

private:
    std::string m_folder;
    std::string m_path; // scratch
    int m_descriptor = -1; // where the system has one
};

// Whether folder + name + separator would exceed the platform's path limit.
bool PathTooLong(const std::string &folder, std::string_view name);

} // namespace tarnwick::os
