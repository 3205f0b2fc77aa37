// The change journal's source on Linux: two inotify watches per directory, one for changes, one for opening and
// closing.

#include "core/os/journal_source_linux.h"
#include "core/os/journal_source.h"

#include "core/os/handles_posix.h"
#include "core/os/user_processes.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace tarnwick::os {

namespace {

// What changes a directory's listing or a file's time. Opening, reading and closing unwritten make no report, so
// the program's own reading is silent. Entries removed while open still report: a write through a descriptor on a
// name removed since changes the file under its other names.
constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB |
    IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Opening and closing, on an instance of their own: the program's own reading of folders reports there, and a
// full queue there only means asking the system which files are open.
constexpr std::uint32_t kOpenMask = IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_ONLYDIR;

WatchStatus statusOf(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return WatchStatus::Vanished;
    case ENOSPC:
        return WatchStatus::NoRoom;
    default:
        return WatchStatus::Failed;
    }
}

std::optional<FileIdentity> identityOf(const char *path)
{
    struct stat info {
    };
    if (::stat(path, &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return FileIdentity {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

} // namespace

// Overlay and eCryptfs report what goes through them; their lower layers must not be changed underneath by the
// kernel's own rules.
bool ReportsEveryChange(long type)
{
    switch (static_cast<unsigned long>(type)) {
    case EXT4_SUPER_MAGIC: // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case REISERFS_SUPER_MAGIC:
    case 0x3153464aUL: // JFS
    case NILFS_SUPER_MAGIC:
    case 0x4244UL: // HFS
    case 0x482bUL: // HFS+
    case MSDOS_SUPER_MAGIC: // FAT
    case EXFAT_SUPER_MAGIC:
    case 0x5346544eUL: // NTFS (the kernel's)
    case 0x7366746eUL: // NTFS3
    case 0x2fc12fc1UL: // ZFS
    case 0xca451a4eUL: // bcachefs
    case OVERLAYFS_SUPER_MAGIC:
    case ECRYPTFS_SUPER_MAGIC:
    case SQUASHFS_MAGIC:
    case ISOFS_SUPER_MAGIC:
    case UDF_SUPER_MAGIC:
    case EROFS_SUPER_MAGIC_V1:
        return true;
    default:
        return false;
    }
}

std::size_t WatchShare(std::size_t limit, std::size_t used, std::size_t held)
{
    // Never more than half of what the user has left: other programs need watches too. Each folder takes two
    // watches (one reports changes, the other opening and closing), and held counts folders.
    const std::size_t others = used > 2 * held ? used - 2 * held : 0;
    return others >= limit ? 0 : (limit - others) / 2 / 2;
}

namespace {

long readNumber(const char *path)
{
    std::ifstream in(path);
    long value = -1;
    in >> value;
    return in ? value : -1;
}

class InotifySource final : public JournalSource
{
public:
    InotifySource(FileDescriptor inotify, FileDescriptor opens, FileDescriptor wake)
        : m_inotify(std::move(inotify))
        , m_opens(std::move(opens))
        , m_wake(std::move(wake))
    {
    }

    bool watchesEachDirectory() const override { return true; }

    WatchResult watch(const std::string &path, bool top) override
    {
        WatchResult result;
        std::string name = path;
        if (name.size() > 1 && name.back() == '/')
            name.pop_back(); // with the separator, a symbolic link would be followed
        struct statfs system {
        };
        if (::statfs(name.c_str(), &system) != 0) {
            result.status = statusOf(errno);
            return result;
        }
        if (!ReportsEveryChange(static_cast<long>(system.f_type))) {
            result.status = WatchStatus::Unsupported;
            return result;
        }
        // A top may be reached through a link: the directory watched must be the one its path leads to before
        // and after, or another was put in its place meanwhile (the walk finds that out below a top through the
        // parent's reports).
        std::optional<FileIdentity> before;
        if (top)
            before = identityOf(name.c_str());
        const std::uint32_t follow = top ? 0 : IN_DONT_FOLLOW;
        result.watch = ::inotify_add_watch(m_inotify.get(), name.c_str(), kMask | follow);
        if (result.watch < 0) {
            result.status = statusOf(errno);
            return result;
        }
        const int opens = ::inotify_add_watch(m_opens.get(), name.c_str(), kOpenMask | follow);
        if (opens < 0) {
            result.status = statusOf(errno);
            return result;
        }
        m_mainOf[opens] = result.watch;
        m_opensOf[result.watch] = opens;
        result.status = WatchStatus::Watched;
        if (top) {
            const std::optional<FileIdentity> after = identityOf(name.c_str());
            if (!before || before != after)
                result.status = WatchStatus::Failed;
            else
                result.identity = *after;
        }
        return result;
    }

    void unwatch(int watch) override
    {
        ::inotify_rm_watch(m_inotify.get(), watch);
        if (const auto found = m_opensOf.find(watch); found != m_opensOf.end()) {
            ::inotify_rm_watch(m_opens.get(), found->second);
            m_mainOf.erase(found->second);
            m_opensOf.erase(found);
        }
    }

    std::optional<FileIdentity> identify(const std::string &path) override { return identityOf(path.c_str()); }

    std::size_t watchLimit(std::size_t held) override
    {
        const long limit = readNumber("/proc/sys/fs/inotify/max_user_watches");
        return limit <= 0 ? 0 : WatchShare(static_cast<std::size_t>(limit), CountUserWatches(), held);
    }

    std::vector<OpenFile> filesOpenForWriting() override { return FilesOpenForWriting(); }

    // inotify queues a report before the call that made the change returns: what is queued is complete.
    Marker plantMarker(const std::string &) override { return {}; }

    bool surroundingsChanged() override
    {
        // A file system mounted over a directory of a tree changes it without a report.
        std::ifstream in("/proc/self/mountinfo");
        std::ostringstream text;
        text << in.rdbuf();
        std::string mounts = std::move(text).str();
        const bool changed = m_mountsKnown && mounts != m_mounts;
        m_mounts = std::move(mounts);
        m_mountsKnown = true;
        return changed;
    }

    void read(std::vector<JournalEvent> &events) override
    {
        readFrom(m_inotify.get(), [&](const inotify_event &event) { translate(event, events); });
        readFrom(m_opens.get(), [&](const inotify_event &event) { translateOpen(event, events); });
    }

    bool wait() override
    {
        pollfd fds[3] = {{m_inotify.get(), POLLIN, 0}, {m_opens.get(), POLLIN, 0}, {m_wake.get(), POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 3, -1) >= 0)
                break;
            if (errno != EINTR)
                return false;
        }
        return (fds[2].revents & POLLIN) == 0;
    }

    void interrupt() override
    {
        const std::uint64_t one = 1;
        const ssize_t ignored = ::write(m_wake.get(), &one, sizeof one);
        (void)ignored;
    }

private:
    template<typename Take>
    static void readFrom(int inotify, Take &&take)
    {
        alignas(inotify_event) char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(inotify, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                take(*event);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    // Opening and closing of files, reported under the main watch of their folder; folders' own are the program's
    // reading, or lead nowhere a file could be written.
    void translateOpen(const inotify_event &event, std::vector<JournalEvent> &events)
    {
        using Kind = JournalEvent::Kind;
        if (event.mask & IN_Q_OVERFLOW) {
            events.push_back({Kind::OpensLost, JournalEvent::kEveryWatch, {}});
            return;
        }
        if (event.mask & IN_IGNORED) {
            if (const auto found = m_mainOf.find(event.wd); found != m_mainOf.end()) {
                m_opensOf.erase(found->second);
                m_mainOf.erase(found);
            }
            return;
        }
        const auto found = m_mainOf.find(event.wd);
        if (found == m_mainOf.end() || (event.mask & IN_ISDIR) || event.len == 0 || event.name[0] == '\0')
            return;
        events.push_back({event.mask & IN_OPEN ? Kind::Opened : Kind::Closed, found->second, std::string(event.name)});
    }

    static void translate(const inotify_event &event, std::vector<JournalEvent> &events)
    {
        using Kind = JournalEvent::Kind;
        if (event.mask & IN_Q_OVERFLOW) {
            events.push_back({Kind::Lost, JournalEvent::kEveryWatch, {}});
            return;
        }
        if (event.mask & IN_UNMOUNT)
            events.push_back({Kind::Lost, event.wd, {}});
        if (event.mask & IN_IGNORED) {
            events.push_back({Kind::WatchEnded, event.wd, {}});
            return;
        }
        if (event.mask & IN_DELETE_SELF) {
            events.push_back({Kind::SelfDeleted, event.wd, {}});
            return;
        }
        if (event.mask & IN_MOVE_SELF) {
            events.push_back({Kind::SelfMoved, event.wd, {}});
            return;
        }
        if (event.len == 0 || event.name[0] == '\0') {
            if (event.mask & (IN_ATTRIB | IN_MODIFY))
                events.push_back({Kind::Self, event.wd, {}});
            return;
        }
        Kind kind = Kind::EntryWritten;
        if (event.mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO))
            kind = (event.mask & IN_ISDIR) && (event.mask & (IN_CREATE | IN_MOVED_TO)) ? Kind::DirectoryArrived
                                                                                       : Kind::Entry;
        events.push_back({kind, event.wd, std::string(event.name)});
    }

    FileDescriptor m_inotify;
    FileDescriptor m_opens;
    FileDescriptor m_wake;
    std::unordered_map<int, int> m_mainOf; // by watch of m_opens: the main watch of the same folder
    std::unordered_map<int, int> m_opensOf; // by main watch
    std::string m_mounts;
    bool m_mountsKnown = false;
};

} // namespace

std::unique_ptr<JournalSource> SystemJournalSource()
{
    FileDescriptor inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    FileDescriptor opens(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    FileDescriptor wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!inotify.valid() || !opens.valid() || !wake.valid())
        return nullptr;
    return std::make_unique<InotifySource>(std::move(inotify), std::move(opens), std::move(wake));
}

} // namespace tarnwick::os
