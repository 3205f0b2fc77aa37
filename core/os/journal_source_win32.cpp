// The change journal's source on Windows: one ReadDirectoryChangesW per top of the listed trees, recursive.

#include "core/os/journal_source_win32.h"

#include "core/os/directory_watch_win32.h"
#include "core/os/handles_win32.h"
#include "core/os/wide_text.h"

#include <memory>
#include <string_view>
#include <unordered_map>

namespace tarnwick::os {

namespace {

// What a watch's reports may fill between two reads before they overflow (and the tree walks): 512 KiB, for a
// burst of changes on a local drive. Over a network a call may ask for 64 KiB at most, but shares and network
// drives are never watched: they change unreported through other computers.
constexpr std::size_t kBufferBytes = 512 * 1024;

std::optional<FileIdentity> identityOf(HANDLE handle)
{
    // a folder deleted while another program holds it open stays, pending, until the last handle goes
    FILE_STANDARD_INFO standard {};
    if (::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) && standard.DeletePending)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information {};
    if (!::GetFileInformationByHandle(handle, &information) ||
        !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    return FileIdentity {information.dwVolumeSerialNumber,
                         (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

// Opened to watch or to identify, sharing everything: the user can still rename or delete the folder. A folder
// is never made the current directory, which would hold it.
HANDLE openDirectory(const std::wstring &path, DWORD access, DWORD flags)
{
    return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

// A network drive or share also changes through other computers, unreported.
bool reportsEveryChange(const std::wstring &path)
{
    if (path.rfind(L"\\\\", 0) == 0 && path.rfind(L"\\\\?\\", 0) != 0)
        return false; // a share
    wchar_t volume[MAX_PATH + 1] = {};
    if (!::GetVolumePathNameW(path.c_str(), volume, MAX_PATH + 1))
        return false;
    switch (::GetDriveTypeW(volume)) {
    case DRIVE_FIXED:
    case DRIVE_REMOVABLE:
    case DRIVE_CDROM:
    case DRIVE_RAMDISK:
        return true;
    default:
        return false;
    }
}

class DirectoryChangesSource final : public JournalSource
{
public:
    DirectoryChangesSource(KernelHandle completed, KernelHandle wake, DWORD bufferBytes)
        : m_completed(std::move(completed))
        , m_wake(std::move(wake))
        , m_bufferBytes(bufferBytes)
    {
    }
    ~DirectoryChangesSource() override = default;
    DirectoryChangesSource(const DirectoryChangesSource &) = delete;
    DirectoryChangesSource &operator=(const DirectoryChangesSource &) = delete;

    bool watchesEachDirectory() const override { return false; }

    WatchResult watch(const std::string &path, bool top) override
    {
        WatchResult result;
        if (!top) {
            result.status = WatchStatus::Watched; // the top's watch covers it
            return result;
        }
        const std::wstring wide = Win32Path(path);
        KernelHandle opened(openDirectory(wide, FILE_LIST_DIRECTORY, FILE_FLAG_OVERLAPPED));
        if (!opened.valid()) {
            const DWORD error = ::GetLastError();
            result.status = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY
                ? WatchStatus::Vanished
                : WatchStatus::Failed;
            return result;
        }
        const std::optional<FileIdentity> identity = identityOf(opened.get());
        if (!identity) {
            result.status = WatchStatus::Vanished;
            return result;
        }
        result.identity = *identity;
        // the same folder at the same path keeps its watch
        for (auto &[id, existing] : m_watches) {
            if (existing->path() == wide && existing->identity() == *identity) {
                result.status = WatchStatus::Watched;
                result.watch = id;
                return result;
            }
        }
        if (!reportsEveryChange(wide)) {
            result.status = WatchStatus::Unsupported;
            return result;
        }
        auto watch =
            std::make_unique<DirectoryWatch>(opened.release(), wide, *identity, m_bufferBytes, m_completed.get());
        if (!watch->issue()) {
            result.status = WatchStatus::Failed;
            return result;
        }
        result.status = WatchStatus::Watched;
        result.watch = m_nextId++;
        m_watches.emplace(result.watch, std::move(watch));
        return result;
    }

    void unwatch(int id) override
    {
        const auto found = m_watches.find(id);
        if (found == m_watches.end())
            return;
        m_watches.erase(found);
    }

    std::optional<FileIdentity> identify(const std::string &path) override
    {
        // a folder being deleted cannot be opened any more
        const KernelHandle directory(openDirectory(Win32Path(path), FILE_READ_ATTRIBUTES, 0));
        if (!directory.valid())
            return std::nullopt;
        return identityOf(directory.get());
    }

    std::size_t watchLimit(std::size_t) override { return SIZE_MAX; }

    bool surroundingsChanged() override { return false; }

    // The journal follows no opening on Windows: a write through a descriptor reports as any other.
    std::vector<OpenFile> filesOpenForWriting() override { return {}; }

    // A report comes when the reader's call completes, on the system's own time. The marker is shared with no one,
    // so that no other program (an indexer) holds it open and keeps it listed after it was closed.
    Marker plantMarker(const std::string &top) override
    {
        const std::wstring path = Win32Path(top);
        DirectoryWatch *watch = nullptr;
        for (auto &[id, candidate] : m_watches)
            if (candidate->path() == path)
                watch = candidate.get();
        // A top that refused once is not asked again while its watch lasts (until its next walk): a refusal may be
        // noticed by others (an audit, ransomware protection) at every pass.
        if (watch == nullptr || watch->refusesMarkers)
            return {Marker::Status::Refused, {}};
        const std::wstring name = std::wstring(kMarkerPrefix) + std::to_wstring(::GetCurrentProcessId()) + L'-' +
            std::to_wstring(++m_markers);
        const KernelHandle marker(
            ::CreateFileW((path + name).c_str(), DELETE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        if (!marker.valid()) {
            watch->refusesMarkers = true;
            return {Marker::Status::Refused, {}};
        }
        return {Marker::Status::Planted, Wtf8FromWide(name)};
    }

    void read(std::vector<JournalEvent> &events) override
    {
        // The event is shared by every watch and reset by each new call: scan until a whole round finds nothing,
        // so that a completion between two calls is not left waiting for the next one.
        ::ResetEvent(m_completed.get());
        for (bool any = true; any;) {
            any = false;
            for (auto it = m_watches.begin(); it != m_watches.end();) {
                DirectoryWatch &watch = *it->second;
                if (!watch.completed()) {
                    ++it;
                    continue;
                }
                any = true;
                if (watch.take(it->first, events)) {
                    ++it;
                } else {
                    // gone, deleted, or no longer readable: the handle is let go at once, so that a folder being
                    // deleted goes
                    events.push_back({JournalEvent::Kind::WatchEnded, it->first, {}});
                    it = m_watches.erase(it);
                }
            }
        }
    }

    bool wait() override
    {
        const HANDLE handles[2] = {m_wake.get(), m_completed.get()};
        const DWORD got = ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        return got == WAIT_OBJECT_0 + 1;
    }

    void interrupt() override { ::SetEvent(m_wake.get()); }

private:
    KernelHandle m_completed; // set by the system when a call completes; shared by every watch
    KernelHandle m_wake;
    const DWORD m_bufferBytes;
    std::unordered_map<int, std::unique_ptr<DirectoryWatch>> m_watches;
    int m_nextId = 0;
    unsigned long long m_markers = 0; // planted so far, for their names
};

} // namespace

std::unique_ptr<JournalSource> DirectoryChangesJournalSource(std::size_t bufferBytes)
{
    KernelHandle completed(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    KernelHandle wake(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!completed.valid() || !wake.valid())
        return nullptr;
    // the records are DWORD-aligned, and so must the length be
    const auto bytes = static_cast<DWORD>(bufferBytes / sizeof(DWORD) * sizeof(DWORD));
    return std::make_unique<DirectoryChangesSource>(std::move(completed), std::move(wake), bytes);
}

std::unique_ptr<JournalSource> SystemJournalSource()
{
    return DirectoryChangesJournalSource(kBufferBytes);
}

} // namespace tarnwick::os
