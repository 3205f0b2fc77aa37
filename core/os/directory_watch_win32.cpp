/*
 * Keeps one overlapped, recursive change request outstanding per folder and turns each completed
 * buffer of records into journal events. issue() starts a request, completed() polls it, and
 * take() collects the result, translates it and reissues at once. The system writes into the
 * buffer only between a call and its completion, so the destructor cancels and waits before the
 * handle closes. Each reported name is relative to the folder; marker names pass as they are, and
 * short names are expanded first.
 */
#include "core/os/directory_watch_win32.h"

#include "core/os/wide_text.h"

#include <utility>

namespace tarnwick::os {

namespace {

// What changes a listing or a file's time; SECURITY too, as it can make a folder unreadable.
constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_ATTRIBUTES |
    FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION | FILE_NOTIFY_CHANGE_SECURITY;

// The long form of a path relative to the top (which ends with a separator), while it exists.
bool Expand(const std::wstring &top, std::wstring &relative)
{
    const std::wstring full = top + relative;
    const DWORD length = ::GetLongPathNameW(full.c_str(), nullptr, 0);
    if (length == 0)
        return false;
    std::wstring expanded(length, L'\0');
    const DWORD written = ::GetLongPathNameW(full.c_str(), expanded.data(), length);
    // The first call's length counts the terminator and the second's result does not, so a result
    // not below length means the path grew between calls. A result not starting with top cannot be
    // cut back to a relative name.
    if (written == 0 || written >= length || expanded.compare(0, top.size(), top) != 0)
        return false;
    relative = expanded.substr(top.size(), written - top.size());
    return true;
}

} // namespace

bool IsMarker(std::wstring_view name)
{
    const std::size_t cut = name.rfind(L'\\');
    // Only the last component is tested, so a marker anywhere below the folder is recognised.
    return name.substr(cut == std::wstring_view::npos ? 0 : cut + 1).starts_with(kMarkerPrefix);
}

DirectoryWatch::DirectoryWatch(HANDLE directory, std::wstring path, FileIdentity identity, DWORD bufferBytes,
                               HANDLE completed)
    : m_directory(directory)
    , m_path(std::move(path))
    , m_identity(identity)
    // left uninitialised: only what reports fill is ever touched
    , m_buffer(std::make_unique_for_overwrite<DWORD[]>(bufferBytes / sizeof(DWORD)))
    , m_bufferBytes(bufferBytes)
{
    m_overlapped.hEvent = completed;
}

DirectoryWatch::~DirectoryWatch()
{
    if (m_pending) {
        ::CancelIoEx(m_directory, &m_overlapped);
        DWORD ignored = 0;
        ::GetOverlappedResult(m_directory, &m_overlapped, &ignored, TRUE);
    }
    ::CloseHandle(m_directory);
}

bool DirectoryWatch::issue()
{
    m_overlapped.Internal = 0;
    m_overlapped.InternalHigh = 0;
    // TRUE watches the whole subtree; m_pending tells the destructor whether a call must be
    // cancelled.
    m_pending = ::ReadDirectoryChangesW(m_directory, m_buffer.get(), m_bufferBytes, TRUE, kFilter, nullptr,
                                        &m_overlapped, nullptr) != 0;
    return m_pending;
}

bool DirectoryWatch::take(int id, std::vector<JournalEvent> &events)
{
    DWORD bytes = 0;
    const bool done = ::GetOverlappedResult(m_directory, &m_overlapped, &bytes, FALSE) != 0;
    m_pending = false;
    if (!done) {
        // ERROR_NOTIFY_ENUM_DIR means the changes overflowed the buffer and is reported as Lost;
        // any other failure ends the watch.
        if (::GetLastError() != ERROR_NOTIFY_ENUM_DIR)
            return false;
        bytes = 0;
    }
    if (bytes == 0)
        events.push_back({JournalEvent::Kind::Lost, id, {}}); // more changed than the buffer held: a walk tells
    else
        translate(id, bytes, events);
    return issue();
}

void DirectoryWatch::translate(int id, DWORD bytes, std::vector<JournalEvent> &events) const
{
    using Kind = JournalEvent::Kind;
    const auto *base = reinterpret_cast<const char *>(m_buffer.get());
    // Records chain by NextEntryOffset, 0 on the last; FileNameLength counts bytes of an
    // unterminated name.
    for (DWORD offset = 0; offset < bytes;) {
        const auto *record = reinterpret_cast<const FILE_NOTIFY_INFORMATION *>(base + offset);
        std::wstring name(record->FileName, record->FileNameLength / sizeof(wchar_t));
        if (IsMarker(name)) {
            events.push_back({Kind::Marker, id, Wtf8FromWide(name)});
        } else if (!longName(name)) {
            events.push_back({Kind::Lost, id, {}}); // a short name of a folder that is gone: cannot be placed
        } else {
            // Attributes are read after the change, so an entry already removed counts as no
            // folder and reports as Entry.
            const DWORD attributes = ::GetFileAttributesW((m_path + name).c_str());
            const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
            const bool arrived = record->Action == FILE_ACTION_ADDED || record->Action == FILE_ACTION_RENAMED_NEW_NAME;
            // a folder's own times change with its entries, which report for themselves
            if (!(folder && record->Action == FILE_ACTION_MODIFIED))
                events.push_back({folder && arrived ? Kind::DirectoryArrived : Kind::Entry, id, Wtf8FromWide(name)});
        }
        if (record->NextEntryOffset == 0)
            break;
        offset += record->NextEntryOffset;
    }
}

bool DirectoryWatch::longName(std::wstring &name) const
{
    if (name.find(L'~') == std::wstring::npos)
        return true;
    if (Expand(m_path, name))
        return true;
    // The entry may be gone: only its parent is expanded and the last component is kept.
    const std::size_t cut = name.rfind(L'\\');
    // A name of one component has no folders above it to place.
    if (cut == std::wstring::npos)
        return true;
    std::wstring folder = name.substr(0, cut);
    if (folder.find(L'~') == std::wstring::npos)
        return true;
    if (!Expand(m_path, folder))
        return false;
    name = folder + name.substr(cut);
    return true;
}

} // namespace tarnwick::os
