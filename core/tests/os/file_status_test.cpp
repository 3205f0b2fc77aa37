// What the system says of one path.

#include "core/os/file_status.h"
#include "core/tests/support/temp_tree.h"

#include <gtest/gtest.h>

namespace tarnwick::os {
namespace {

using tarnwick::testing::TempTree;

TEST(FolderExists, IsTrueForFoldersOnly)
{
    TempTree tree;
    tree.writeFile("file.txt");
    // FolderExists is true only for an existing folder; FileAppears is true for an existing file
    // and false for a missing path.
    EXPECT_TRUE(FolderExists(tree.folder()));
    EXPECT_FALSE(FolderExists(tree.path("file.txt")));
    EXPECT_FALSE(FolderExists(tree.path("missing")));
    EXPECT_TRUE(FileAppears(tree.path("file.txt")));
    EXPECT_FALSE(FileAppears(tree.path("missing")));
}

} // namespace
} // namespace tarnwick::os
