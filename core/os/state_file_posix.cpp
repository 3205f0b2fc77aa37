#include "core/os/state_file.h"

#include "core/os/handles_posix.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick::os {

namespace {

FileStatus failure(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return {FileProblem::Absent, std::strerror(error)};
    case ELOOP: // O_NOFOLLOW met a link
    case EMLINK: // the same on the BSDs
        return {FileProblem::Link, std::strerror(error)};
    case EISDIR:
        return {FileProblem::Folder, std::strerror(error)};
    case ENXIO: // a FIFO with no reader, a device that is not there
        return {FileProblem::NotFile, std::strerror(error)};
    case ENOSPC:
    case EDQUOT:
        return {FileProblem::NoSpace, std::strerror(error)};
    default:
        return {FileProblem::Failed, std::strerror(error)};
    }
}

// Refuses anything but a regular file of the user's; the descriptor was opened on the path itself.
FileStatus checkOwnFile(int fd, struct stat &info)
{
    if (::fstat(fd, &info) != 0)
        return failure(errno);
    if (S_ISDIR(info.st_mode))
        return {FileProblem::Folder, {}};
    if (!S_ISREG(info.st_mode))
        return {FileProblem::NotFile, {}};
    if (info.st_uid != ::geteuid())
        return {FileProblem::OtherOwner, {}};
    return {};
}

// O_NONBLOCK keeps a FIFO planted at the path from blocking the open; O_NOFOLLOW refuses a link.
int openOwn(const std::string &path, int access)
{
    return ::open(path.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

bool writeAll(int fd, std::string_view bytes, off_t offset)
{
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        offset += written;
    }
    return true;
}

std::string parentOf(const std::string &path)
{
    const std::size_t cut = path.find_last_of('/');
    if (cut == std::string::npos)
        return ".";
    return cut == 0 ? "/" : path.substr(0, cut);
}

// Makes the folder and those leading to it, readable by the user only.
FileStatus makeFolders(const std::string &folder)
{
    if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST)
        return {};
    if (errno != ENOENT)
        return failure(errno);
    const std::string parent = parentOf(folder);
    if (parent == folder)
        return failure(ENOENT);
    if (FileStatus status = makeFolders(parent); !status.ok())
        return status;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST ? FileStatus {} : failure(errno);
}

// The rename is on disk once the folder's entries are; a file system that cannot flush a folder says so, and
// that is all it can do.
void flushFolder(const std::string &folder)
{
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
}

// Deletes the unfinished new file unless it was renamed into place.
class NewFile
{
public:
    explicit NewFile(std::string path)
        : m_path(std::move(path))
    {
    }
    ~NewFile()
    {
        if (!m_placed)
            ::unlink(m_path.c_str());
    }
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;
    const std::string &path() const { return m_path; }
    void placed() { m_placed = true; }

private:
    std::string m_path;
    bool m_placed = false;
};

} // namespace

std::string StateFolder(std::string_view name)
{
    std::string base;
    // the variable counts only as an absolute path
    if (const char *state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
        base = state;
    } else {
        const char *home = std::getenv("HOME");
        if (home == nullptr || home[0] == '\0') {
            const passwd *user = ::getpwuid(::geteuid());
            home = user != nullptr ? user->pw_dir : nullptr;
        }
        if (home == nullptr || home[0] == '\0')
            return {};
        base = home;
        if (base.back() != '/')
            base += '/';
        base += ".local/state";
    }
    if (base.back() != '/')
        base += '/';
    base.append(name);
    base += '/';
    return base;
}

FileContents ReadStateFile(const std::string &path)
{
    FileContents contents;
    const FileDescriptor fd(openOwn(path, O_RDONLY));
    if (fd.get() < 0) {
        contents.status = failure(errno);
        return contents;
    }
    struct stat info {
    };
    contents.status = checkOwnFile(fd.get(), info);
    if (!contents.status.ok())
        return contents;
    contents.bytes.reserve(static_cast<std::size_t>(info.st_size));
    if (const int error = ReadToEnd(fd.get(), contents.bytes); error != 0)
        contents.status = failure(error);
    return contents;
}

FileStatus ReplaceStateFile(const std::string &path, const std::function<std::string_view()> &nextChunk)
{
    const std::string folder = parentOf(path);
    if (FileStatus status = makeFolders(folder); !status.ok())
        return status;
    NewFile file(path + ".new");
    // a file left by a replacement that was cut short, or a link planted there, goes first
    ::unlink(file.path().c_str());
    FileDescriptor fd(
        ::open(file.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
    if (fd.get() < 0)
        return failure(errno);
    off_t offset = 0;
    for (std::string_view chunk = nextChunk(); !chunk.empty(); chunk = nextChunk()) {
        if (!writeAll(fd.get(), chunk, offset))
            return failure(errno);
        offset += static_cast<off_t>(chunk.size());
    }
    // the data must be on disk before the name points at it, or a power loss could leave an empty file in place
    if (::fsync(fd.get()) != 0 || !fd.close())
        return failure(errno);
    if (::rename(file.path().c_str(), path.c_str()) != 0)
        return failure(errno);
    file.placed();
    flushFolder(folder);
    return {};
}

FileStatus AppendToStateFile(const std::string &path, std::uint64_t size, std::string_view bytes)
{
    FileDescriptor fd(openOwn(path, O_WRONLY));
    if (fd.get() < 0)
        return failure(errno);
    struct stat info {
    };
    if (FileStatus status = checkOwnFile(fd.get(), info); !status.ok())
        return status;
    const auto offset = static_cast<off_t>(size);
    if (info.st_size < offset)
        return {FileProblem::Failed, "the file is shorter than what was written to it"};
    // what lies past size is a record that a crash cut short: the new one takes its place
    if ((info.st_size > offset && ::ftruncate(fd.get(), offset) != 0) || !writeAll(fd.get(), bytes, offset) ||
        ::fdatasync(fd.get()) != 0) {
        const int error = errno;
        const int ignored = ::ftruncate(fd.get(), offset);
        (void)ignored;
        return failure(error);
    }
    if (!fd.close())
        return failure(errno);
    return {};
}

FileStatus RemoveStateFile(const std::string &path)
{
    FileStatus result;
    for (const std::string &name : {path, path + ".new"}) {
        if (::unlink(name.c_str()) == 0 || errno == ENOENT)
            continue;
        const int error = errno;
        struct stat info {
        };
        const bool folder = ::lstat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        if (result.ok())
            result = folder ? FileStatus {FileProblem::Folder, {}} : failure(error);
    }
    return result;
}

} // namespace tarnwick::os
