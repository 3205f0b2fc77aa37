// Passes over what only Windows has: backslashes, hidden system folders, names UTF-8 cannot hold.

#include "core/os/directory_listing.h"
#include "core/os/file_status.h"
#include "core/os/wide_text.h"
#include "core/pass/monitor_pass.h"
#include "core/tests/support/print_change.h"
#include "core/tests/support/temp_tree.h"
#include "core/walk/enumeration.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace tarnwick {
namespace {

using os::WideFromWtf8;
using testing::TempTree;

TEST(MonitorPassOnWindows, PassesJoinPathsWithBackslashes)
{
    TempTree tree;
    tree.writeFile("w/a.txt", FileTime {1700000000});
    SnapshotStore store;
    RunMonitorPass({tree.path("w")}, store);
    tree.writeFile("w/sub/b.txt", FileTime {1700000000});
    const PassResult result = RunMonitorPass({tree.path("w")}, store);
    ASSERT_EQ(result.changes.size(), 1U);
    EXPECT_EQ(result.changes[0].path, tree.path("w") + "\\sub\\b.txt");
    EXPECT_EQ(result.changes[0].path.find('/'), std::string::npos);
}

// A listed folder that is exactly hidden and system is treated as such a subfolder is: nothing below it is read.
// Its own files are (it stays in its own list, as the folder the user picked). A drive root is searched below
// whatever its attributes.
TEST(MonitorPassOnWindows, AListedHiddenSystemFolderIsNotSearchedBelow)
{
    TempTree tree;
    tree.writeFile("hs/own.txt", FileTime {1700000000});
    tree.writeFile("hs/below/deep.txt", FileTime {1700000000});
    const std::wstring folder = WideFromWtf8(tree.path("hs"));
    ::SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    const DWORD wanted = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if ((::GetFileAttributesW(folder.c_str()) & wanted) != wanted)
        GTEST_SKIP() << "this file system does not keep these attributes on folders";

    const os::DirectoryContents contents = os::ReadDirectory(tree.folder("hs"), os::ReadOptions {}, true);
    EXPECT_EQ(contents.fileCount(), 1U);
    EXPECT_TRUE(contents.subfolders.empty());
    std::vector<std::string> folders = {tree.folder("hs")};
    EXPECT_TRUE(GetSubDirectories2016(folders, true).empty());
    EXPECT_EQ(folders, std::vector<std::string> {tree.folder("hs")});

    SnapshotStore store;
    RunMonitorPass({tree.folder("hs")}, store);
    tree.writeFile("hs/new.txt", FileTime {1700000000});
    tree.writeFile("hs/below/new.txt", FileTime {1700000000});
    EXPECT_EQ(RunMonitorPass({tree.folder("hs")}, store).changes,
              (std::vector<Change> {{ChangeKind::Added, tree.path("hs/new.txt")}}));
    ::SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(MonitorPassOnWindows, UnicodeNamesAreMonitored)
{
    TempTree tree;
    const std::string name = "\xe6\x96\x87\xe4\xbb\xb6"; // a Chinese name
    tree.makeFolder("w/" + name);
    SnapshotStore store;
    RunMonitorPass({tree.folder("w")}, store);
    tree.writeFile("w/" + name + "/caf\xc3\xa9.txt", FileTime {1700000000});
    const PassResult result = RunMonitorPass({tree.folder("w")}, store);
    ASSERT_EQ(result.changes.size(), 1U);
    EXPECT_EQ(result.changes[0].path, tree.path("w/" + name + "/caf\xc3\xa9.txt"));
    EXPECT_TRUE(os::FileAppears(result.changes[0].path));
}

// A folder whose name holds a lone surrogate, which UTF-8 cannot hold: read through the same UTF-16 name it
// was listed with, and shown with escapes.
TEST(MonitorPassOnWindows, ANameWithALoneSurrogateIsMonitoredAndShownEscaped)
{
    TempTree tree;
    tree.makeFolder("w");
    SnapshotStore store;
    RunMonitorPass({tree.folder("w")}, store);
    const std::wstring name = std::wstring(L"lone") + static_cast<wchar_t>(0xD800);
    const std::wstring folder = WideFromWtf8(tree.path("w")) + L"\\" + name;
    if (!::CreateDirectoryW(folder.c_str(), nullptr))
        GTEST_SKIP() << "this file system does not take a lone surrogate in a name";
    WIN32_FIND_DATAW found {};
    const HANDLE search = ::FindFirstFileW((WideFromWtf8(tree.path("w")) + L"\\lone*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    ::FindClose(search);
    if (std::wstring_view(found.cFileName) != name)
        GTEST_SKIP() << "this file system changes a lone surrogate in a name";
    const HANDLE file = ::CreateFileW((folder + L"\\a.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ::CloseHandle(file);

    EXPECT_EQ(RunMonitorPass({tree.folder("w")}, store).changes,
              (std::vector<Change> {{ChangeKind::Added, tree.path("w") + "\\lone\\xED\\xA0\\x80\\a.txt"}}));
    ::DeleteFileW((folder + L"\\a.txt").c_str());
    ::RemoveDirectoryW(folder.c_str());
}

} // namespace
} // namespace tarnwick
