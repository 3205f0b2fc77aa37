/*
 * Windows side of the state file calls. Each path is turned into a wide path by Win32Path and
 * opened on the path itself, reparse points not followed, and checkOwnFile accepts only a disk
 * file owned by the user or by the token's default owner. A replacement writes "<path>.new" under
 * owner-only security from OwnerOnly, flushes it and moves it over the path write-through, while
 * NewFile deletes it on every earlier return. failure turns error codes into FileProblem, looking
 * at what stands at the path when the code alone cannot tell.
 */
#include "core/os/state_file.h"

#include "core/os/handles_win32.h"
#include "core/os/wide_text.h"

#include <cstdlib>
#include <utility>
#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <aclapi.h>

namespace tarnwick::os {

namespace {

// What stands at a path a call failed on: a folder and a link make the same error as a refusal.
FileStatus failure(DWORD code, const std::wstring &path)
{
    // Absent and NoSpace follow from the code alone; other codes, such as access denied, need a
    // look at the path.
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return {FileProblem::Absent, ErrorText(code)};
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return {FileProblem::NoSpace, ErrorText(code)};
    default:
        break;
    }
    // Callers pass an empty path when the failing call worked on a handle, so no look is made and
    // the result is Failed. A link to a folder carries both attributes, and testing the reparse
    // point first reports it as Link.
    const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return {FileProblem::Link, ErrorText(code)};
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {FileProblem::Folder, ErrorText(code)};
    return {FileProblem::Failed, ErrorText(code)};
}

// The token's information of the given class, in a buffer of the size it needs.
std::vector<unsigned char> tokenInformation(TOKEN_INFORMATION_CLASS kind)
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    const KernelHandle guard(token);
    DWORD size = 0;
    ::GetTokenInformation(token, kind, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !::GetTokenInformation(token, kind, buffer.data(), size, &size))
        return {};
    return buffer;
}

// The file's owner is the user, or the owner the user's new files get (the administrators when elevated).
bool ownedByUser(HANDLE file)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // owner points into descriptor, so the comparison must happen before LocalFree releases it.
    if (::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                          &descriptor) != ERROR_SUCCESS)
        return false;
    const std::vector<unsigned char> user = tokenInformation(TokenUser);
    const std::vector<unsigned char> defaultOwner = tokenInformation(TokenOwner);
    // Either match is enough; a token buffer that could not be read just drops its comparison, and
    // with both missing the file counts as another user's.
    const bool own = owner != nullptr &&
        ((!user.empty() && ::EqualSid(owner, reinterpret_cast<const TOKEN_USER *>(user.data())->User.Sid)) ||
         (!defaultOwner.empty() &&
          ::EqualSid(owner, reinterpret_cast<const TOKEN_OWNER *>(defaultOwner.data())->Owner)));
    ::LocalFree(descriptor);
    return own;
}

// Refuses anything but a regular file of the user's; the handle was opened on the path itself.
FileStatus checkOwnFile(HANDLE file, ULONGLONG &size)
{
    BY_HANDLE_FILE_INFORMATION information {};
    if (!::GetFileInformationByHandle(file, &information))
        return failure(::GetLastError(), {});
    // Tested in this order so a reparse point to a folder is a Link; GetFileType then turns away
    // pipes and character devices.
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return {FileProblem::Link, {}};
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return {FileProblem::Folder, {}};
    if (::GetFileType(file) != FILE_TYPE_DISK)
        return {FileProblem::NotFile, {}};
    if (!ownedByUser(file))
        return {FileProblem::OtherOwner, {}};
    // The size comes in two 32-bit halves: high 1 and low 16 make 4294967312.
    size = (static_cast<ULONGLONG>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    return {};
}

// Opened on the path itself: a reparse point is not followed, and a folder opens so that it can be told apart.
HANDLE openOwn(const std::wstring &path, DWORD access, DWORD sharing)
{
    // READ_CONTROL lets ownedByUser read the owner through this same handle;
    // FILE_FLAG_BACKUP_SEMANTICS lets a folder open, so checkOwnFile can report Folder.
    return ::CreateFileW(path.c_str(), access | READ_CONTROL, sharing, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Security that gives the user alone access, not inherited from the folder: what 0600 and 0700 are on POSIX.
class OwnerOnly
{
public:
    // When any step fails m_ready stays false and attributes() gives null, so folders and files
    // are made with the default inherited security instead of the call failing.
    OwnerOnly()
        : m_user(tokenInformation(TokenUser))
    {
        if (m_user.empty())
            return;
        const PSID sid = reinterpret_cast<const TOKEN_USER *>(m_user.data())->User.Sid;
        const DWORD size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(sid);
        m_acl.resize(size);
        auto *acl = reinterpret_cast<ACL *>(m_acl.data());
        if (!::InitializeAcl(acl, size, ACL_REVISION) ||
            !::AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, GENERIC_ALL, sid) ||
            !::InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION) ||
            !::SetSecurityDescriptorDacl(&m_descriptor, TRUE, acl, FALSE) ||
            !::SetSecurityDescriptorControl(&m_descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
            return;
        m_attributes = {sizeof(SECURITY_ATTRIBUTES), &m_descriptor, FALSE};
        m_ready = true;
    }
    // Not copyable: m_attributes points at m_descriptor, which points into m_acl's buffer.
    OwnerOnly(const OwnerOnly &) = delete;
    OwnerOnly &operator=(const OwnerOnly &) = delete;
    SECURITY_ATTRIBUTES *attributes() { return m_ready ? &m_attributes : nullptr; }

private:
    std::vector<unsigned char> m_user;
    std::vector<unsigned char> m_acl;
    SECURITY_DESCRIPTOR m_descriptor {};
    SECURITY_ATTRIBUTES m_attributes {};
    bool m_ready = false;
};

std::wstring parentOf(const std::wstring &path)
{
    // Either separator counts, and there is no root case: "C:\a" gives "C:", and a name without a
    // separator gives ".".
    const std::size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? std::wstring(L".") : path.substr(0, cut);
}

FileStatus makeFolders(const std::wstring &folder, OwnerOnly &security)
{
    // ERROR_ALREADY_EXISTS is checked right after the call, before anything else can change the
    // last error.
    if (::CreateDirectoryW(folder.c_str(), security.attributes()) || ::GetLastError() == ERROR_ALREADY_EXISTS)
        return {};
    if (::GetLastError() != ERROR_PATH_NOT_FOUND)
        return failure(::GetLastError(), folder);
    const std::wstring parent = parentOf(folder);
    // "." is its own parent, and a path that begins with a separator, such as "\x", has an empty
    // one; both end the climb.
    if (parent == folder || parent.empty())
        return failure(ERROR_PATH_NOT_FOUND, {});
    if (FileStatus status = makeFolders(parent, security); !status.ok())
        return status;
    return ::CreateDirectoryW(folder.c_str(), security.attributes()) || ::GetLastError() == ERROR_ALREADY_EXISTS
        ? FileStatus {}
        : failure(::GetLastError(), folder);
}

bool moveTo(HANDLE file, ULONGLONG offset)
{
    LARGE_INTEGER position {};
    position.QuadPart = static_cast<LONGLONG>(offset);
    // SetFilePointerEx returns nonzero on success; the unsigned offset is cast to the signed form
    // it takes.
    return ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != 0;
}

// Deletes the unfinished new file unless it was renamed into place.
class NewFile
{
public:
    explicit NewFile(std::wstring path)
        : m_path(std::move(path))
    {
    }
    ~NewFile()
    {
        // Without placed() the new file is deleted here; any failure of that delete is ignored.
        if (!m_placed)
            ::DeleteFileW(m_path.c_str());
    }
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;
    const std::wstring &path() const { return m_path; }
    void placed() { m_placed = true; }

private:
    std::wstring m_path;
    bool m_placed = false;
};

// Deletes a file, or a link as itself; a read-only file goes too.
FileStatus deleteFile(const std::wstring &path)
{
    if (::DeleteFileW(path.c_str()))
        return {};
    // The error is kept before GetFileAttributesW can overwrite it, and it is the one reported if
    // the retry fails too.
    const DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // The read-only bit is cleared only on a plain file; a folder or a link is left as it is.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
        ::SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)) &&
        ::DeleteFileW(path.c_str()))
        return {};
    return failure(error, path);
}

} // namespace

std::string StateFolder(std::string_view name)
{
    std::wstring base;
    if (const wchar_t *local = ::_wgetenv(L"LOCALAPPDATA"); local != nullptr && *local != L'\0') {
        base = local;
    } else if (const wchar_t *profile = ::_wgetenv(L"USERPROFILE"); profile != nullptr && *profile != L'\0') {
        base = profile;
        if (base.back() != L'\\')
            base += L'\\';
        base += L"AppData\\Local";
    } else {
        return {};
    }
    std::string folder = Wtf8FromWide(base);
    if (folder.back() != '\\')
        folder += '\\';
    folder.append(name);
    folder += '\\';
    return folder;
}

FileContents ReadStateFile(const std::string &path)
{
    FileContents contents;
    const std::wstring name = Win32Path(path);
    // Others may still read, write or delete while this reads, so a replacement's move running at
    // the same time is not blocked by this handle.
    const KernelHandle file(openOwn(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
    if (!file.valid()) {
        contents.status = failure(::GetLastError(), name);
        return contents;
    }
    ULONGLONG size = 0;
    contents.status = checkOwnFile(file.get(), size);
    if (!contents.status.ok())
        return contents;
    contents.bytes.reserve(static_cast<std::size_t>(size));
    if (const DWORD error = ReadToEnd(file.get(), contents.bytes); error != 0)
        contents.status = failure(error, {});
    return contents;
}

FileStatus ReplaceStateFile(const std::string &path, const std::function<std::string_view()> &nextChunk)
{
    const std::wstring name = Win32Path(path);
    // One security object serves both the folders and the new file.
    OwnerOnly security;
    if (FileStatus status = makeFolders(parentOf(name), security); !status.ok())
        return status;
    NewFile newFile(name + L".new");
    // a file left by a replacement that was cut short, or a link planted there, goes first
    deleteFile(newFile.path());
    // Sharing 0 keeps other openers out while the new file is written; CREATE_NEW refuses anything
    // already at the name.
    KernelHandle file(::CreateFileW(newFile.path().c_str(), GENERIC_WRITE, 0, security.attributes(), CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid())
        return failure(::GetLastError(), newFile.path());
    for (std::string_view chunk = nextChunk(); !chunk.empty(); chunk = nextChunk())
        if (!WriteAll(file.get(), chunk))
            return failure(::GetLastError(), {});
    // the data must be on disk before the name points at it
    if (!::FlushFileBuffers(file.get()) || !file.close())
        return failure(::GetLastError(), {});
    // write-through: the rename is on disk when the call returns (NTFS cannot flush a folder otherwise)
    if (!::MoveFileExW(newFile.path().c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return failure(::GetLastError(), name);
    // Marked only after the move, so on every earlier return the destructor deletes the new file.
    newFile.placed();
    return {};
}

FileStatus AppendToStateFile(const std::string &path, std::uint64_t size, std::string_view bytes)
{
    const std::wstring name = Win32Path(path);
    // Only readers may share the handle: no other writer or deleter while the tail is cut and
    // written.
    KernelHandle file(openOwn(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ));
    if (!file.valid())
        return failure(::GetLastError(), name);
    ULONGLONG length = 0;
    if (FileStatus status = checkOwnFile(file.get(), length); !status.ok())
        return status;
    // With size 100: length 90 is refused, length 100 writes at 100 with no cut, and length 120 is
    // cut back to 100 and then written from there.
    if (length < size)
        return {FileProblem::Failed, "the file is shorter than what was written to it"};
    // what lies past size is a record that a crash cut short: the new one takes its place
    if (!moveTo(file.get(), size) || (length > size && !::SetEndOfFile(file.get())) || !WriteAll(file.get(), bytes) ||
        !::FlushFileBuffers(file.get())) {
        // The error is kept before moveTo and SetEndOfFile can change it; cutting back to size
        // drops whatever part of the bytes got written.
        const DWORD error = ::GetLastError();
        if (moveTo(file.get(), size))
            ::SetEndOfFile(file.get());
        return failure(error, {});
    }
    if (!file.close())
        return failure(::GetLastError(), {});
    return {};
}

FileStatus RemoveStateFile(const std::string &path)
{
    FileStatus result;
    // Both names are always tried; an absent file is no failure, and only the first other problem
    // is kept.
    for (const std::wstring &name : {Win32Path(path), Win32Path(path + ".new")}) {
        FileStatus status = deleteFile(name);
        if (status.problem != FileProblem::Absent && !status.ok() && result.ok())
            result = std::move(status);
    }
    return result;
}

} // namespace tarnwick::os
