/*
 * Both checks read the path's attributes through Win32Path; any failure of that read answers
 * false, and FolderExists also needs the directory bit.
 */
#include "core/os/file_status.h"

#include "core/os/wide_text.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace tarnwick::os {

namespace {

bool attributesOf(const std::string &path, WIN32_FILE_ATTRIBUTE_DATA &data)
{
    return ::GetFileAttributesExW(Win32Path(path).c_str(), GetFileExInfoStandard, &data) != 0;
}

} // namespace

bool FolderExists(const std::string &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    return attributesOf(path, data) && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileAppears(const std::string &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    // Success alone is enough, so a folder appears too.
    return attributesOf(path, data);
}

} // namespace tarnwick::os
