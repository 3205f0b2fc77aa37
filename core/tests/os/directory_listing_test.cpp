// Listing one directory, against the system.

#include "core/os/directory_listing.h"
#include "core/tests/support/temp_tree.h"
#include "core/tests/support/unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#ifndef _WIN32
#include <climits>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarnwick::os {
namespace {

using tarnwick::testing::TempTree;

// Every test here starts with folders a, a/c and b in a fresh temporary tree.
class DirectoryListing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tree.makeFolder("a/c");
        tree.makeFolder("b");
    }
    TempTree tree;
};

TEST_F(DirectoryListing, GivesWholeSecondsOfTheLastWriteTime)
{
    // A local tree that shadows the fixture's, so only its folder w is read.
    TempTree tree;
    // The fraction is one nanosecond short of a whole second, so the listed time stays 1700000000
    // only if the fraction is cut off rather than rounded.
    tree.writeFile("w/a.txt", FileTime {1700000000}, 999999999);
    // The last argument true lets the listed folder itself be a link, as the link test at the end
    // shows.
    const DirectoryContents contents = ReadDirectory(tree.folder("w"), ReadOptions {}, true);
    ASSERT_EQ(contents.fileCount(), 1U);
    EXPECT_EQ(contents.times[0], FileTime {1700000000});
}

#ifndef _WIN32
TEST_F(DirectoryListing, ReadsEveryNameAndLeavesOutLinksToFoldersAndSpecialFiles)
{
    tree.writeFile("b/.hidden.txt");
    tree.writeFile("b/report.txt");
    tree.writeFile("b/line\nbreak");
    tree.writeFile("b/bad\xff");
    tree.writeFile("b/~lock");
    tree.makeFolder("b/sub\t");
    ASSERT_EQ(::mkfifo(tree.path("b/pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink(tree.path("b/report.txt"), tree.path("b/link.txt"));
    std::filesystem::create_symlink(tree.path("b/nowhere"), tree.path("b/dangling"));
    std::filesystem::create_directory_symlink(tree.path("a"), tree.path("b/folder-link"));

    const DirectoryContents contents = ReadDirectory(tree.folder("b"), ReadOptions {true, true}, true);
    ASSERT_EQ(contents.status, ReadStatus::Ok);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < contents.fileCount(); ++i)
        names.emplace_back(contents.fileName(i));
    std::sort(names.begin(), names.end());
    // Names with a newline, a byte that is not valid text, or a leading dot are kept, as is a link
    // to a file; the pipe, the dangling link, the link to a folder and "~lock" are not among the
    // names given with these options.
    EXPECT_EQ(names, (std::vector<std::string> {".hidden.txt", "bad\xff", "line\nbreak", "link.txt", "report.txt"}));
    // The link to folder a is no subfolder; only the real folder, whose name ends with a tab, is
    // listed.
    EXPECT_EQ(contents.subfolders, std::vector<std::string> {"sub\t"});
}

TEST_F(DirectoryListing, AFolderWhoseEntriesCannotBeExaminedIsUnreadable)
{
    // Permission bits stop only an unprivileged process, so the check runs through
    // RunUnprivileged, which hands back the problems found as text.
    const std::string message = tarnwick::testing::RunUnprivileged(tree.path(""), [] {
        TempTree own;
        own.writeFile("w/a.txt");
        own.makeFolder("w/sub");
        std::string problems;
        // 0000 allows neither listing nor examining, 0444 lists names but cannot examine the
        // entries, 0111 examines but cannot list; each must give Unreadable.
        for (const mode_t mode : {0000, 0444, 0111}) {
            ::chmod(own.path("w").c_str(), mode);
            const ReadStatus status = ReadDirectory(own.folder("w"), ReadOptions {}, true).status;
            ::chmod(own.path("w").c_str(), 0755);
            if (status != ReadStatus::Unreadable)
                problems += "mode " + std::to_string(mode) + " was not unreadable; ";
        }
        return problems;
    });
    EXPECT_EQ(message, "");
}

TEST_F(DirectoryListing, ReadsAFolderDeeperThanThePathLimit)
{
    std::string relative;
    // Components of 200 characters plus a separator until the path is 400 past PATH_MAX; with
    // PATH_MAX 4096 that takes 23 components, 4623 characters.
    while (relative.size() < PATH_MAX + 400)
        relative += std::string(200, 'd') + "/";
    tree.writeDeepFile(relative + "deep.txt", FileTime {1700000000});

    // Status Ok shows that a folder is read even though its whole path is longer than the system
    // accepts.
    const DirectoryContents contents = ReadDirectory(tree.folder() + relative, ReadOptions {}, true);
    EXPECT_EQ(contents.status, ReadStatus::Ok);
    ASSERT_EQ(contents.fileCount(), 1U);
    EXPECT_EQ(contents.fileName(0), "deep.txt");
}

// A subfolder is read by the path its parent listed; a link put in its place since is not followed, though the
// path ends with a separator (which makes the system follow a link whatever it is told).
TEST_F(DirectoryListing, AFolderFoundByAWalkIsNotReachedThroughALinkPutInItsPlace)
{
    TempTree tree;
    tree.writeFile("w/real/a.txt", FileTime {1700000000});
    std::filesystem::create_directory_symlink(tree.path("w/real"), tree.path("w/link"));
    // Read as a subfolder (false), the link is not followed and the folder counts as vanished;
    // read as a listed folder (true), the link leads to a.txt.
    EXPECT_EQ(ReadDirectory(tree.folder("w/link"), ReadOptions {}, false).status, ReadStatus::Vanished);
    EXPECT_EQ(ReadDirectory(tree.folder("w/link"), ReadOptions {}, true).fileCount(), 1U)
        << "a listed folder may be a link";
}
#endif

} // namespace
} // namespace tarnwick::os
