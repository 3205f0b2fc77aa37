// The snapshot's own bookkeeping.

#include "core/snapshot/snapshot.h"
#include "core/tests/support/snapshot_builder.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using testing::BuildSnapshot;
using testing::P;

TEST(Snapshot, FindsDirectoriesByPath)
{
    const Snapshot snapshot =
        BuildSnapshot({{"/w/", {{"a", 1}}, {{"s", {}, {{"t", {}, {}}}}, {"gone", {}, {}, DirectoryState::Gone}}},
                       {"/w/s/elsewhere/", {}, {}}});
    // Each directory must survive a round trip: finding its path and asking for that directory's
    // path gives the same text, including a folder listed on its own below another.
    for (const char *path : {"/w/", "/w/s/", "/w/s/t/", "/w/s/elsewhere/"}) {
        const std::uint32_t d = snapshot.find(P(path));
        ASSERT_NE(d, Snapshot::kNone) << path;
        EXPECT_EQ(snapshot.path(d), P(path));
    }
    // Each of these misses: no trailing separator, deeper than recorded, a Gone directory, an
    // unknown top, and t looked up under the wrong parent.
    for (const char *path : {"/w", "/w/s/t/u/", "/w/gone/", "/x/", "/w/t/"})
        EXPECT_EQ(snapshot.find(P(path)), Snapshot::kNone) << path;
}

} // namespace
} // namespace tarnwick
