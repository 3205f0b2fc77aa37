// Listing a directory on Windows: the find data's times, reparse points, attributes.

#include "core/os/directory_listing.h"
#include "core/os/wide_text.h"
#include "core/tests/support/temp_tree.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace tarnwick::os {
namespace {

using tarnwick::testing::TempTree;

TEST(DirectoryListingOnWindows, TimesComeFromTheFindData)
{
    TempTree tree;
    tree.writeFile("w/a.txt");
    // 31 August 2021 12:34:56.789 UTC
    SYSTEMTIME system {2021, 8, 2, 31, 12, 34, 56, 789};
    FILETIME time {};
    // Converts the moment to a FILETIME, which keeps the 789 milliseconds.
    ASSERT_TRUE(::SystemTimeToFileTime(&system, &time));
    // FILE_WRITE_ATTRIBUTES is enough for SetFileTime; the path goes from WTF-8 to the wide text
    // the call takes.
    const HANDLE file = ::CreateFileW(WideFromWtf8(tree.path("w/a.txt")).c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Sets the last write time only; creation and access times stay as they were.
    ASSERT_TRUE(::SetFileTime(file, nullptr, nullptr, &time));
    ::CloseHandle(file);

    const DirectoryContents contents = ReadDirectory(tree.folder("w"), ReadOptions {}, true);
    ASSERT_EQ(contents.fileCount(), 1U);
    // 1630413296 is the seconds since 1970 for that moment, so matching it shows the time comes
    // from the find data.
    EXPECT_EQ(contents.times[0], FileTime {1630413296}) << "whole seconds, the fraction dropped";
}

TEST(DirectoryListingOnWindows, ReparsePointsAreNotFollowed)
{
    TempTree tree;
    tree.writeFile("target/inside.txt");
    tree.makeFolder("w");
    const DWORD flags = SYMBOLIC_LINK_FLAG_DIRECTORY | 0x2; // allow an unprivileged creation
    // Without the right to make links the call fails, and the test is skipped rather than failed.
    if (!::CreateSymbolicLinkW(WideFromWtf8(tree.path("w/link")).c_str(), WideFromWtf8(tree.path("target")).c_str(),
                               flags))
        GTEST_SKIP() << "directory symbolic links cannot be made here";
    const DirectoryContents contents = ReadDirectory(tree.folder("w"), ReadOptions {}, true);
    // The link counts neither as a subfolder nor as a file, so nothing behind it is reached.
    EXPECT_TRUE(contents.subfolders.empty());
    EXPECT_EQ(contents.fileCount(), 0U);
}

TEST(DirectoryListingOnWindows, ADriveRootIsSearchedWhateverItsAttributes)
{
    // Assumes a drive C: holding at least one folder; the root must give subfolders even with both
    // options off.
    EXPECT_FALSE(ReadDirectory("C:\\", ReadOptions {false, false}, true).subfolders.empty());
}

} // namespace
} // namespace tarnwick::os
