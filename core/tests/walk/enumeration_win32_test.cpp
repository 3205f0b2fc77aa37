// The subfolder enumeration on Windows: drive roots and hidden system folders.

#include "core/os/directory_listing.h"
#include "core/os/file_status.h"
#include "core/os/wide_text.h"
#include "core/tests/support/temp_tree.h"
#include "core/walk/enumeration.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace tarnwick {
namespace {

using os::WideFromWtf8;
using testing::TempTree;

// A drive root already ends in a separator, so enumerating it must not double that separator in
// the children's paths.
TEST(EnumerationOnWindows, ADriveRootIsAFolderWithOneSeparator)
{
    const std::string root = "C:\\";
    // First the root must be seen as an existing folder that can be read.
    EXPECT_TRUE(os::FolderExists(root));
    EXPECT_EQ(os::ReadDirectory(root, os::ReadOptions {false, false}, true).status, os::ReadStatus::Ok);
    std::vector<std::string> folders = {root};
    EXPECT_TRUE(GetSubDirectories2016(folders, false).empty());
    ASSERT_GT(folders.size(), 1U);
    // Each child starts with the root, holds no doubled backslash and ends with a backslash.
    for (std::size_t i = 1; i < folders.size(); ++i) {
        EXPECT_EQ(folders[i].rfind("C:\\", 0), 0U) << folders[i];
        EXPECT_EQ(folders[i].find("\\\\"), std::string::npos) << folders[i];
        EXPECT_EQ(folders[i].back(), '\\') << folders[i];
    }
}

// Folders marked both hidden and system are expected to be left out, together with what lies below
// them; one that also carries the archive attribute stays.
TEST(EnumerationOnWindows, HiddenSystemFoldersAreLeftOut)
{
    TempTree tree;
    tree.makeFolder("w/plain");
    tree.makeFolder("w/hidden-system/below");
    tree.makeFolder("w/archived");
    const std::wstring hidden = WideFromWtf8(tree.path("w/hidden-system"));
    const std::wstring archived = WideFromWtf8(tree.path("w/archived"));
    ::SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    ::SetFileAttributesW(archived.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    // The test is skipped when the file system drops these attributes, because then the
    // expectation cannot be checked.
    const DWORD wanted = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if ((::GetFileAttributesW(hidden.c_str()) & wanted) != wanted ||
        !(::GetFileAttributesW(archived.c_str()) & FILE_ATTRIBUTE_ARCHIVE))
        GTEST_SKIP() << "this file system does not keep these attributes on folders";
    std::vector<std::string> folders = {tree.folder("w")};
    EXPECT_TRUE(GetSubDirectories2016(folders, true).empty());
    std::sort(folders.begin() + 1, folders.end());
    EXPECT_EQ(folders,
              (std::vector<std::string> {tree.folder("w"), tree.folder("w/archived"), tree.folder("w/plain")}));
}

} // namespace
} // namespace tarnwick
