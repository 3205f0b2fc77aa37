#include "core/os/directory_listing.h"

#include "core/os/handles_win32.h"
#include "core/os/wide_text.h"

#include <algorithm>

namespace tarnwick::os {

namespace {

void describeFailure(DirectoryContents &contents, DWORD code)
{
    switch (code) {
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
        contents.status = ReadStatus::Vanished;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
        contents.status = ReadStatus::Unreadable;
        break;
    default:
        contents.status = ReadStatus::Failed;
        contents.error = ErrorText(code);
        break;
    }
}

// Folders that carry exactly hidden, system and directory (with or without the reparse bit), among the
// attribute bits a folder reports, are left out with everything below them.
bool hiddenSystemFolder(DWORD attributes)
{
    const DWORD reported = attributes &
        (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY |
         FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_COMPRESSED);
    return reported == 22 || reported == 1046;
}

// A drive's root ("C:\\") or a share's ("\\\\server\\share\\"), which is searched whatever its attributes.
bool isRoot(const std::string &folder)
{
    std::string path = folder;
    std::replace(path.begin(), path.end(), '/', '\\');
    if (path.rfind("\\\\?\\UNC\\", 0) == 0)
        path = "\\\\" + path.substr(8);
    else if (path.rfind("\\\\?\\", 0) == 0)
        path = path.substr(4);
    if (path.size() == 3 && path[1] == ':' && path[2] == '\\')
        return true;
    if (path.rfind("\\\\", 0) != 0)
        return false;
    const std::string_view rest = std::string_view(path).substr(2);
    return std::count(rest.begin(), rest.end(), '\\') == 2 && rest.back() == '\\';
}

} // namespace

ExaminedEntry ExamineEntry(const std::string &path)
{
    // As the search lists it: a symbolic link with its own times, never followed; the search tells no other names.
    ExaminedEntry entry;
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!::GetFileAttributesExW(Win32Path(path).c_str(), GetFileExInfoStandard, &data)) {
        const DWORD code = ::GetLastError();
        entry.kind = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? ExaminedEntry::Kind::Missing
            : code == ERROR_ACCESS_DENIED                                         ? ExaminedEntry::Kind::Refused
                                                                                  : ExaminedEntry::Kind::Other;
        return entry;
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        entry.kind = ExaminedEntry::Kind::Directory;
        return entry;
    }
    entry.kind = ExaminedEntry::Kind::File;
    entry.time = FileTimeFromTicks((static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                   data.ftLastWriteTime.dwLowDateTime);
    return entry;
}

FolderExaminer::FolderExaminer(std::string folder)
    : m_folder(std::move(folder))
{
}

FolderExaminer::~FolderExaminer() = default;

ExaminedEntry FolderExaminer::examine(std::string_view name)
{
    m_path = m_folder;
    m_path.append(name);
    return ExamineEntry(m_path);
}

bool PathTooLong(const std::string &folder, std::string_view name)
{
    return folder.size() + name.size() + 1 >= 32767;
}

DirectoryContents ReadDirectory(const std::string &folder, const ReadOptions &options, bool followLink,
                                KnownTimes * /*known*/)
{
    // The search gives every file's time with its name: a hint would save nothing.
    // A folder reached through a reparse point is never listed as a subfolder, so the walk cannot follow one.
    DirectoryContents contents;
    // A listed folder that is exactly hidden and system is not searched below, as such a subfolder is not; its
    // own files are read. A root is searched whatever its attributes.
    bool below = true;
    if (followLink && !isRoot(folder)) {
        const DWORD own = ::GetFileAttributesW(Win32Path(folder).c_str());
        below = own == INVALID_FILE_ATTRIBUTES || !hiddenSystemFolder(own);
    }
    const std::wstring pattern = Win32Path(folder) + L"*";
    WIN32_FIND_DATAW data {};
    FindHandle search(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                         FIND_FIRST_EX_LARGE_FETCH));
    if (search.get() == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        if (code != ERROR_FILE_NOT_FOUND) // an empty drive root has no entries at all
            describeFailure(contents, code);
        return contents;
    }
    do {
        const std::wstring_view wideName(data.cFileName);
        if (wideName == L"." || wideName == L"..")
            continue;
        const DWORD attributes = data.dwFileAttributes;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!below || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) || hiddenSystemFolder(attributes))
                continue;
            contents.subfolders.push_back(Wtf8FromWide(wideName));
            continue;
        }
        if (!options.files || (options.skipTilde && wideName.front() == L'~'))
            continue;
        contents.names.append(Wtf8FromWide(wideName));
        contents.nameEnds.push_back(static_cast<std::uint32_t>(contents.names.size()));
        contents.identities.emplace_back();
        contents.times.push_back(
            FileTimeFromTicks((static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                              data.ftLastWriteTime.dwLowDateTime));
    } while (::FindNextFileW(search.get(), &data));
    const DWORD code = ::GetLastError();
    if (code != ERROR_NO_MORE_FILES) {
        // a listing that broke off is no listing: its files must not look removed
        contents = DirectoryContents {};
        describeFailure(contents, code == ERROR_PATH_NOT_FOUND ? ERROR_READ_FAULT : code);
    }
    return contents;
}

} // namespace tarnwick::os
