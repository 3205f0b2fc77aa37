// Paths as Windows writes them.

#include "core/text/paths.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace tarnwick {
namespace {

TEST(PathsOnWindows, AFolderTypedWithSlashesGetsNoSecondSeparator)
{
    EXPECT_EQ(WithTrailingSeparator("C:/W/"), "C:/W/");
    EXPECT_EQ(WithTrailingSeparator("C:\\W"), "C:\\W\\");
    EXPECT_EQ(WithTrailingSeparator("C:\\"), "C:\\");
}

} // namespace
} // namespace tarnwick
