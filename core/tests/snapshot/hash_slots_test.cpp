// The one hash table of positions: a probe for what is not there ends, however full the table and however the
// hashes collide.

#include "core/snapshot/hash_slots.h"
#include "core/snapshot/name_index.h"
#include "core/tests/support/snapshot_builder.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick {
namespace {

TEST(HashSlots, AProbeForWhatIsNotThereEndsAtEveryFill)
{
    for (const std::size_t count : {0U, 1U, 7U, 8U, 9U, 15U, 16U, 17U, 32U, 64U, 1000U}) {
        HashSlots slots;
        slots.reset(count);
        // an empty slot is always left, so that a probe ends
        ASSERT_GE(slots.capacity(), 2 * count + (count == 0 ? 1 : 0)) << count;
        for (std::uint32_t i = 0; i < count; ++i)
            slots.insert(42, i); // all collide
        EXPECT_EQ(slots.find(42, [](std::uint32_t) { return false; }), HashSlots::kNone) << count;
        for (std::uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(slots.find(42, [&](std::uint32_t position) { return position == i; }), i);
    }
}

TEST(NameIndex, FindsEveryNameAndNothingElse)
{
    for (const int count : {16, 32, 64}) {
        testing::Folder folder {"/w/", {}, {}};
        for (int i = 0; i < count; ++i)
            folder.files.emplace_back("f" + std::to_string(i), 1);
        const Snapshot snapshot = testing::BuildSnapshot({folder});
        NameIndex index;
        index.build(snapshot, snapshot.firstFile(0), snapshot.fileEnd(0));
        for (std::uint32_t i = snapshot.firstFile(0); i < snapshot.fileEnd(0); ++i)
            EXPECT_EQ(index.find(snapshot.fileName(i)), i);
        EXPECT_EQ(index.find("never"), Snapshot::kNone) << count;
    }
}

} // namespace
} // namespace tarnwick
