/*
 * Tests of the subfolder enumeration. GetSubDirectories2016 extends a list of folders in place,
 * appending the subfolders it finds after the given entries, and the collection it returns is
 * expected to be empty in these runs. The fixture builds a, a/c and b in a temporary tree. The
 * tests check the order of the result and which entries are kept or dropped: missing, excluded,
 * linked, unsafely named and unreadable folders. The last test checks that WalkTree hands a
 * visitor's exception back to its caller.
 */
#include "core/exclude/exclusions.h"
#include "core/tests/support/patterns.h"
#include "core/tests/support/temp_tree.h"
#include "core/tests/support/unprivileged.h"
#include "core/text/paths.h"
#include "core/walk/enumeration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#ifndef _WIN32
#include <climits>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarnwick {
namespace {

using testing::TempTree;

// The names of a folder's subfolders in the order the directory lists them.
std::vector<std::string> listingOrder(const std::string &folder)
{
    // Only real folders count here: a symbolic link to a folder is skipped, as the enumeration is
    // expected to skip it too.
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        if (entry.is_directory() && !entry.is_symlink())
            names.push_back(entry.path().filename().string());
    return names;
}

// The fixture tree holds a, a/c and b, so the root has two children in some listing order and one
// grandchild.
class Enumeration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tree.makeFolder("a/c");
        tree.makeFolder("b");
    }
    TempTree tree;
};

TEST_F(Enumeration, IsBreadthFirstInListingOrder)
{
    // The expected order comes from the directory itself and not from sorting, because the file
    // system decides the listing order.
    const std::vector<std::string> children = listingOrder(tree.path(""));
    ASSERT_EQ(children.size(), 2U);

    // Breadth first: the root, then its two children in listing order, then a/c, the only
    // grandchild, last.
    std::vector<std::string> recursive = {tree.folder()};
    EXPECT_TRUE(GetSubDirectories2016(recursive, true).empty());
    const std::vector<std::string> expected = {tree.folder(), tree.folder(children[0]), tree.folder(children[1]),
                                               tree.folder("a/c")};
    EXPECT_EQ(recursive, expected);

    // Without recursion only the root's direct children are appended, so the result is the first
    // three entries of the recursive one.
    std::vector<std::string> direct = {tree.folder()};
    EXPECT_TRUE(GetSubDirectories2016(direct, false).empty());
    EXPECT_EQ(direct, std::vector<std::string>(expected.begin(), expected.begin() + 3));
}

TEST_F(Enumeration, KeepsAMissingEntryWithoutAddingForIt)
{
    // "gone" does not exist: it stays where it is in the list but adds no children, and b adds
    // nothing because it has no subfolders.
    std::vector<std::string> folders = {tree.folder("gone"), tree.folder("b")};
    EXPECT_TRUE(GetSubDirectories2016(folders, true).empty());
    EXPECT_EQ(folders, (std::vector<std::string> {tree.folder("gone"), tree.folder("b")}));
}

// No excluded folder is listed, nor anything below it; anchored patterns are relative to the outermost of the
// folders the exclusions are given (the folder list and the folder chosen) that holds the folder.
TEST_F(Enumeration, ListsNoExcludedFolder)
{
    // Under w there is a .git at the top, a node_modules deep in src, a src/lib, a build folder in
    // both w and w/src, and a docs folder.
    for (const char *folder :
         {"w/.git/objects", "w/src/node_modules/pkg", "w/src/lib/inner", "w/src/build/out", "w/build/out", "w/docs"})
        tree.makeFolder(folder);
    // The unanchored patterns (".git/", "node_modules/") match at any depth; the ones with a
    // leading slash match only relative to a top.
    const auto patterns = testing::Patterns({".git/", "node_modules/", "/build/", "/src/lib/"});
    // Runs one recursive enumeration from chosen, with the listed folders plus chosen as the tops
    // the exclusions anchor to. Everything after the first entry is sorted, so the result does not
    // depend on listing order.
    const auto enumerated = [&](const std::string &chosen, const std::vector<std::string> &listed) {
        std::vector<std::string> folders = {tree.folder(chosen)};
        std::vector<std::string> tops;
        for (const std::string &folder : listed)
            tops.push_back(tree.folder(folder));
        tops.push_back(tree.folder(chosen));
        const Exclusions exclusions(patterns, tops);
        GetSubDirectories2016(folders, true, nullptr, &exclusions);
        std::sort(folders.begin() + 1, folders.end());
        return folders;
    };
    // From w, .git and w/build are excluded, with what lies below them; w/src/build stays because
    // /build/ anchored at w matches only directly below w, and /src/lib/ removes w/src/lib
    // together with inner.
    EXPECT_EQ(enumerated("w", {}),
              (std::vector<std::string> {tree.folder("w"), tree.folder("w/docs"), tree.folder("w/src"),
                                         tree.folder("w/src/build"), tree.folder("w/src/build/out")}));
    // chosen alone, w/src is a top of its own; below the listed w, the patterns anchored to w reach into it
    EXPECT_EQ(
        enumerated("w/src", {}),
        (std::vector<std::string> {tree.folder("w/src"), tree.folder("w/src/lib"), tree.folder("w/src/lib/inner")}));
    // With w listed, w/src lies below it, so /src/lib/ anchored at w still removes w/src/lib,
    // while /build/ no longer reaches w/src/build; "elsewhere" holds nothing and changes nothing.
    EXPECT_EQ(
        enumerated("w/src", {"w", "elsewhere"}),
        (std::vector<std::string> {tree.folder("w/src"), tree.folder("w/src/build"), tree.folder("w/src/build/out")}));
    // a chosen folder the patterns leave out of a listed one: nothing below it is listed
    EXPECT_EQ(enumerated("w/src/node_modules", {"w"}), std::vector<std::string> {tree.folder("w/src/node_modules")});
}

#ifndef _WIN32
// The tab, control-character and bad-byte names are expected to be left out together with their
// "below" subfolders, and so is the link; .hidden, what? and the non-ASCII name stay.
TEST_F(Enumeration, RowsLeaveOutLinksUnsafeNamesAndWhatLiesBelowThem)
{
    tree.makeFolder("b/.hidden");
    tree.makeFolder("b/tab\there/below");
    tree.makeFolder("b/ctrl\x7f/below");
    tree.makeFolder("b/c1\xc2\x85/below");
    tree.makeFolder("b/bad\xff/below");
    tree.makeFolder("b/what?");
    tree.makeFolder("b/\xe6\x96\x87\xe4\xbb\xb6"); // a Chinese name is fine
    // The link points back at the tree root, so following it would walk the tree again without
    // end; the test expects it not to be listed.
    std::filesystem::create_directory_symlink(tree.path(""), tree.path("b/loop"));

    std::vector<std::string> folders = {tree.folder("b")};
    // An empty returned collection: none of these omissions counts as a failure.
    EXPECT_TRUE(GetSubDirectories2016(folders, true).empty());
    std::sort(folders.begin() + 1, folders.end());
    EXPECT_EQ(folders,
              (std::vector<std::string> {tree.folder("b"), tree.folder("b/.hidden"), tree.folder("b/what?"),
                                         tree.folder("b/\xe6\x96\x87\xe4\xbb\xb6")}));
}

TEST_F(Enumeration, TakesOutAFolderThatCannotBeListed)
{
    // The check runs unprivileged, because a privileged user can still read a folder with mode 0.
    // The lambda returns an empty string when all is as expected and a description otherwise.
    const std::string message = testing::RunUnprivileged(tree.path(""), [] {
        // A separate tree, created inside the unprivileged run.
        TempTree own;
        own.makeFolder("w/open/inner");
        own.makeFolder("w/locked/inner");
        ::chmod(own.path("w/locked").c_str(), 0);
        std::vector<std::string> folders = {own.folder("w")};
        // w/locked cannot be listed, so it is expected to be taken out of the list, while w/open
        // and its child remain.
        GetSubDirectories2016(folders, true);
        std::vector<std::string> locked = {own.folder("w/locked")};
        // The same holds when the unreadable folder is the only entry given: the list is expected
        // to end up empty.
        GetSubDirectories2016(locked, true);
        ::chmod(own.path("w/locked").c_str(), 0755);
        // The mode was given back before any check returns, so the temporary tree can still be
        // removed when a check fails.
        std::sort(folders.begin() + 1, folders.end());
        if (folders != std::vector<std::string> {own.folder("w"), own.folder("w/open"), own.folder("w/open/inner")})
            return std::string("the unreadable subfolder stayed in the collection");
        if (!locked.empty())
            return std::string("the unreadable top folder stayed in the collection");
        return std::string();
    });
    EXPECT_EQ(message, "");
}
#endif

TEST(WalkTree, AVisitorThatFailsEndsTheWalkWithItsFailure)
{
    // Twenty folders, each with a child, leave other folders still waiting when the visitor throws
    // on its third call.
    TempTree tree;
    for (int i = 0; i < 20; ++i)
        tree.makeFolder("w/d" + std::to_string(i) + "/e");
    int visits = 0;
    // The visitor throws on its third visit; the final count checks that no visit happened after
    // the failure.
    const FolderVisitor failing = [&](const std::string &, os::DirectoryContents &) {
        if (++visits == 3)
            throw std::length_error("file list too large");
    };
    // the reading threads are stopped and joined; the failure reaches the caller
    EXPECT_THROW(WalkTree({tree.folder("w")}, true, os::ReadOptions {}, nullptr, failing), std::length_error);
    EXPECT_EQ(visits, 3);
}

} // namespace
} // namespace tarnwick
