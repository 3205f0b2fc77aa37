/*
 * Finds the folder for temporary files from a non-empty TEMP variable, else from the standard
 * library, and falls back to /tmp when that call fails.
 */
#include "core/os/user_folders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tarnwick::os {

std::string TemporaryFolder()
{
    if (const char *temp = std::getenv("TEMP"); temp != nullptr && *temp != '\0')
        return temp;
    std::error_code error;
    const auto folder = std::filesystem::temp_directory_path(error);
    return error ? std::string("/tmp") : folder.string();
}

} // namespace tarnwick::os
