#pragma once

// One recursive ReadDirectoryChangesW on a listed folder, for the change journal's source on Windows.

#include "core/os/handles_win32.h"
#include "core/os/journal_source.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::os {

class DirectoryWatch
{
public:
    // directory: opened for listing, overlapped, and now the watch's; path: its path, ending with a separator.
    // completed: the event every watch's calls set when they complete.
    DirectoryWatch(HANDLE directory, std::wstring path, FileIdentity identity, DWORD bufferBytes, HANDLE completed);
    // Cancels the call and waits for it, so that the system no longer writes into the buffer; lets the folder go.
    ~DirectoryWatch();
    DirectoryWatch(const DirectoryWatch &) = delete;
    DirectoryWatch &operator=(const DirectoryWatch &) = delete;

    const std::wstring &path() const { return m_path; }
    const FileIdentity &identity() const { return m_identity; }
    // The folder took no marker: it is not asked again while the watch lasts.
    bool refusesMarkers = false;

    // Makes the next call; false when it could not be made.
    bool issue();
    // The call made last has completed.
    bool completed() const { return HasOverlappedIoCompleted(&m_overlapped); }
    // Takes in a completed call as events of the watch (id) and makes the next; false when the watch has ended.
    bool take(int id, std::vector<JournalEvent> &events);

private:
    void translate(int id, DWORD bytes, std::vector<JournalEvent> &events) const;
    // A report may name a folder by its short (8.3) name, which the walk never sees: the long name instead. The
    // entry itself may be gone by now; only the folders above it must be placed. False when they cannot be.
    bool longName(std::wstring &name) const;

    HANDLE m_directory;
    std::wstring m_path;
    FileIdentity m_identity;
    OVERLAPPED m_overlapped {};
    std::unique_ptr<DWORD[]> m_buffer; // DWORD-aligned, as the records need
    DWORD m_bufferBytes;
    bool m_pending = false;
};

// The beginning of a marker's name (JournalSource::plantMarker): no file of the user's has such a name.
inline constexpr std::wstring_view kMarkerPrefix = L".tarnwick-sync-";
bool IsMarker(std::wstring_view name);

} // namespace tarnwick::os
