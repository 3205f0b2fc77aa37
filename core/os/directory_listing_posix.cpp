#include "core/os/directory_listing.h"

#include "core/os/handles_posix.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace tarnwick::os {

namespace {

bool isDotName(std::string_view name)
{
    return name == "." || name == "..";
}

void describeFailure(DirectoryContents &contents, int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP: // replaced by a symbolic link since its parent was listed
        contents.status = ReadStatus::Vanished;
        break;
    case EACCES:
    case EPERM:
    case EIO:
        contents.status = ReadStatus::Unreadable;
        break;
    default:
        contents.status = ReadStatus::Failed;
        contents.error = std::strerror(error);
        break;
    }
}

// Opens a directory by a path of any length: a path over PATH_MAX is opened piece by piece, each piece
// relative to the directory the one before it opened.
int openDirectory(const std::string &folder, bool followLink)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    // A name with a separator after it is followed, O_NOFOLLOW or not: a subfolder put in place of a link since its
    // parent was listed must not be read.
    std::string path = folder;
    if (!followLink && path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.size() < PATH_MAX)
        return ::open(path.c_str(), flags);
    int base = AT_FDCWD;
    std::size_t begin = 0;
    while (path.size() - begin >= PATH_MAX) {
        const std::size_t cut = path.rfind('/', begin + PATH_MAX - 2);
        if (cut == std::string::npos || cut < begin) {
            if (base != AT_FDCWD)
                ::close(base);
            errno = ENAMETOOLONG;
            return -1;
        }
        const std::string piece = path.substr(begin, cut + 1 - begin);
#ifdef O_PATH
        const int next = ::openat(base, piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
        const int next = ::openat(base, piece.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
        const int error = errno;
        if (base != AT_FDCWD)
            ::close(base);
        if (next < 0) {
            errno = error;
            return -1;
        }
        base = next;
        begin = cut + 1;
    }
    const int fd = ::openat(base, path.c_str() + begin, flags);
    const int error = errno;
    if (base != AT_FDCWD)
        ::close(base);
    errno = error;
    return fd;
}

using Kind = ExaminedEntry::Kind;

// Errors that say the directory's entries cannot be examined, rather than that one entry is gone.
bool refused(int error)
{
    return error == EACCES || error == EPERM || error == EIO;
}

// The path lexically, without "." and ".." and doubled separators.
std::string lexicallyNormal(const std::string &path)
{
    std::vector<std::string_view> parts;
    std::string_view rest = path;
    while (!rest.empty()) {
        const std::size_t cut = rest.find('/');
        const std::string_view part = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string normal;
    for (const std::string_view part : parts) {
        normal.push_back('/');
        normal.append(part);
    }
    return normal;
}

// The path of the file a link (in folder, ending with a separator) leads to, when it leads there by no other link:
// the path names the same regular file, itself no link. Empty otherwise.
std::string linkTarget(int dirFd, const char *name, const std::string &folder, const struct stat &target)
{
    char text[PATH_MAX];
    const ssize_t length = ::readlinkat(dirFd, name, text, sizeof text);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof text || folder.empty())
        return {};
    const std::string_view link(text, static_cast<std::size_t>(length));
    const std::string path = lexicallyNormal(link.front() == '/' ? std::string(link) : folder + std::string(link));
    struct stat info {
    };
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_dev != target.st_dev ||
        info.st_ino != target.st_ino)
        return {};
    return path;
}

// What one entry of a directory (folder: its path, ending with a separator) is; nothing is opened, so FIFOs and
// devices cannot block. An entry that cannot be examined for lack of search permission on the directory is Refused:
// the directory is unreadable.
ExaminedEntry examine(int dirFd, const char *name, unsigned char type, const std::string &folder)
{
    ExaminedEntry entry;
    struct stat info {
    };
    if (type != DT_LNK) {
        if (::fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            entry.kind = refused(errno) ? Kind::Refused : errno == ENOENT ? Kind::Missing : Kind::Other;
            return entry;
        }
        if (S_ISDIR(info.st_mode)) {
            entry.kind = Kind::Directory;
            return entry;
        }
        if (!S_ISLNK(info.st_mode)) {
            entry.kind = S_ISREG(info.st_mode) ? Kind::File : Kind::Other;
            entry.time = static_cast<FileTime>(info.st_mtim.tv_sec);
            entry.marks = info.st_nlink > 1 ? kOtherNames : 0;
            entry.device = static_cast<std::uint64_t>(info.st_dev);
            entry.inode = static_cast<std::uint64_t>(info.st_ino);
            entry.names = static_cast<std::uint32_t>(info.st_nlink);
            return entry;
        }
    }
    // a link counts as the file it leads to; a link to a directory is never followed
    entry.marks = kSymbolicLink;
    if (::fstatat(dirFd, name, &info, 0) != 0) {
        // refused: by this directory, or only on the way to the link's target
        struct stat link {
        };
        const bool listed = ::fstatat(dirFd, name, &link, AT_SYMLINK_NOFOLLOW) == 0;
        entry.kind = !listed && refused(errno) ? Kind::Refused
            : !listed && errno == ENOENT       ? Kind::Missing
                                               : Kind::Other;
        return entry;
    }
    entry.kind = S_ISREG(info.st_mode) ? Kind::File : Kind::Other;
    entry.time = static_cast<FileTime>(info.st_mtim.tv_sec);
    entry.device = static_cast<std::uint64_t>(info.st_dev);
    entry.inode = static_cast<std::uint64_t>(info.st_ino);
    entry.names = static_cast<std::uint32_t>(info.st_nlink);
    if (entry.kind == Kind::File)
        entry.target = linkTarget(dirFd, name, folder, info);
    return entry;
}

} // namespace

ExaminedEntry ExamineEntry(const std::string &path)
{
    return examine(AT_FDCWD, path.c_str(), DT_UNKNOWN, path.substr(0, path.rfind('/') + 1));
}

FolderExaminer::FolderExaminer(std::string folder)
    : m_folder(std::move(folder))
    , m_descriptor(::open(m_folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC))
{
}

FolderExaminer::~FolderExaminer()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

ExaminedEntry FolderExaminer::examine(std::string_view name)
{
    m_path.assign(name);
    if (m_descriptor >= 0)
        return ::tarnwick::os::examine(m_descriptor, m_path.c_str(), DT_UNKNOWN, m_folder);
    m_path.insert(0, m_folder);
    return ExamineEntry(m_path);
}

bool PathTooLong(const std::string &folder, std::string_view name)
{
    return folder.size() + name.size() + 1 >= PATH_MAX;
}

DirectoryContents ReadDirectory(const std::string &folder, const ReadOptions &options, bool followLink,
                                KnownTimes *known)
{
    DirectoryContents contents;
    FileDescriptor fd(openDirectory(folder, followLink));
    if (!fd.valid()) {
        describeFailure(contents, errno);
        return contents;
    }
    DirectoryStream stream(::fdopendir(fd.get()));
    if (!stream.valid()) {
        describeFailure(contents, errno);
        return contents;
    }
    fd.release(); // the stream closes it
    const int dirFd = ::dirfd(stream.get());
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(stream.get());
        if (entry == nullptr) {
            if (errno != 0) {
                // a listing that broke off is no listing: its files must not look removed
                const int error = errno;
                contents = DirectoryContents {};
                describeFailure(contents, error == ENOENT ? EIO : error);
            }
            break;
        }
        const char *name = entry->d_name;
        const std::string_view nameView(name);
        if (isDotName(nameView))
            continue;
        const unsigned char type = entry->d_type;
        if (type == DT_DIR) {
            contents.subfolders.emplace_back(nameView);
            continue;
        }
        if (type != DT_REG && type != DT_LNK && type != DT_UNKNOWN)
            continue; // FIFOs, sockets, devices
        // a file left out is still examined: another name of it may be monitored, and is written when it is
        if (type != DT_UNKNOWN && !options.files)
            continue;
        if (known != nullptr && type == DT_REG && options.files) {
            if (const std::optional<FileTime> unchanged = known->unchangedTime(nameView)) {
                contents.names.append(nameView);
                contents.nameEnds.push_back(static_cast<std::uint32_t>(contents.names.size()));
                contents.times.push_back(*unchanged);
                contents.identities.emplace_back();
                continue;
            }
        }
        ExaminedEntry examined = examine(dirFd, name, type, folder);
        switch (examined.kind) {
        case Kind::Directory:
            contents.subfolders.emplace_back(nameView);
            continue;
        case Kind::Other:
        case Kind::Missing:
            if ((examined.marks & kSymbolicLink) != 0 && options.files)
                contents.latentLinks.emplace_back(nameView);
            continue;
        case Kind::Refused:
            // the names can be read but not the entries: nothing is known of the files
            contents = DirectoryContents {};
            contents.status = ReadStatus::Unreadable;
            return contents;
        case Kind::File:
            break;
        }
        if (!options.files || (options.skipTilde && nameView.front() == '~')) {
            contents.skippedWithOtherNames = contents.skippedWithOtherNames || (examined.marks & kOtherNames) != 0;
            continue;
        }
        if (examined.marks != 0)
            contents.marked.push_back({static_cast<std::uint32_t>(contents.fileCount()),
                                       examined.marks,
                                       {examined.device, examined.inode},
                                       examined.names,
                                       std::move(examined.target)});
        contents.names.append(nameView);
        contents.nameEnds.push_back(static_cast<std::uint32_t>(contents.names.size()));
        contents.times.push_back(examined.time);
        contents.identities.push_back({examined.device, examined.inode});
    }
    return contents;
}

} // namespace tarnwick::os
