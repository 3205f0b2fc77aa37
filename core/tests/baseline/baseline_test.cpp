// The baseline over a file in memory: what a sequence of passes recorded loads back, whatever the program's death
// or a full disk cut off.

#include "core/tests/baseline/memory_file.h"
#include "core/tests/baseline/random_passes.h"
#include "core/tests/baseline/snapshot_difference.h"

#include "core/baseline/baseline.h"
#include "core/baseline/baseline_changes.h"
#include "core/compare/snapshot_compare.h"

#include <gtest/gtest.h>

#include <tuple>

namespace tarnwick {
namespace {

using testing::Disk;
using testing::Folder;
using testing::Passes;
using testing::RandomPasses;
using testing::SnapshotDifference;

// Small enough that a sequence of a few passes also rewrites the file whole.
constexpr std::uint64_t kSmallRoom = 600;

std::unique_ptr<BaselineStorage> fileOn(const std::shared_ptr<Disk> &disk)
{
    return std::make_unique<testing::MemoryFile>(disk);
}

// What a program started on the disk loads, against what it should: empty when they agree.
std::string loadsAs(const std::shared_ptr<Disk> &disk, const Snapshot *expected)
{
    Baseline restarted(fileOn(disk));
    const BaselineLoad load = restarted.load();
    if (!load.problem.empty())
        return load.problem;
    if (!expected)
        return load.snapshot ? "a snapshot where none was recorded" : "";
    if (!load.snapshot)
        return "nothing loaded";
    return SnapshotDifference(*expected, *load.snapshot);
}

TEST(Baseline, LoadsWhatTheLastPassRecorded)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        const std::vector<Snapshot> snapshots = Passes(seed, 30, 6);
        for (const std::uint64_t room : {Baseline::kRecordRoom, kSmallRoom}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", room " + std::to_string(room));
            const auto disk = std::make_shared<Disk>();
            auto baseline = std::make_unique<Baseline>(fileOn(disk), room);
            std::optional<Snapshot> loaded;
            for (std::size_t k = 1; k < snapshots.size(); ++k) {
                // now and then the program starts again, and goes on from what it loaded
                const Snapshot &previous = loaded ? *loaded : snapshots[k - 1];
                ASSERT_EQ(baseline->record(previous, snapshots[k]), std::nullopt) << "pass " << k;
                ASSERT_EQ(loadsAs(disk, &snapshots[k]), "") << "pass " << k;
                loaded.reset();
                if (k % 7 == 0) {
                    baseline = std::make_unique<Baseline>(fileOn(disk), room);
                    loaded = baseline->load().snapshot;
                }
            }
        }
    }
}

// 300 folders of 40 files each, three levels deep.
testing::Tree bigTree()
{
    testing::Tree tree;
    tree.tops.push_back(Folder {std::string(1, kSeparator) + "big" + kSeparator, {}, {}});
    std::vector<Folder *> level = {&tree.tops.back()};
    int made = 0;
    for (int depth = 0; depth < 3 && made < 300; ++depth) {
        std::vector<Folder *> next;
        for (Folder *folder : level) {
            for (int f = 0; f < 40; ++f)
                folder->files.emplace_back("file number " + std::to_string(f) + ".txt", 1'700'000'000 + f);
            for (int c = 0; c < 10 && made < 300; ++c, ++made)
                folder->children.push_back(Folder {"folder " + std::to_string(c), {}, {}});
        }
        for (Folder *folder : level)
            for (Folder &child : folder->children)
                next.push_back(&child);
        level = std::move(next);
    }
    for (Folder *folder : level)
        for (int f = 0; f < 40; ++f)
            folder->files.emplace_back("leaf " + std::to_string(f), 1'700'000'000);
    return tree;
}

TEST(Baseline, APassRecordsWhatItChangedNotTheTree)
{
    testing::Tree tree = bigTree();
    const Snapshot walked = RandomPasses::Build(tree);
    std::vector<Folder *> touched = {&tree.tops[0], &tree.tops[0].children[3], &tree.tops[0].children[7].children[2]};
    touched[0]->files[5].second += 60; // written
    touched[1]->files.insert(touched[1]->files.begin() + 17, {"new file", 1'700'000'500}); // added
    touched[2]->files.erase(touched[2]->files.begin() + 30); // removed
    const auto touchedPath = [&](const std::string &path) {
        for (const char *part : {"", "folder 3", "folder 7/folder 2"}) {
            std::string expected = tree.tops[0].name + part + (*part ? std::string(1, kSeparator) : "");
            std::replace(expected.begin(), expected.end(), '/', kSeparator);
            if (path == expected)
                return true;
        }
        return false;
    };
    // the same pass guided (what it did not read is taken over) and walked (everything read)
    const Snapshot guided = RandomPasses::Build(tree, [&](const std::string &path, const Folder &) {
        return touchedPath(path) ? std::uint8_t {0} : Snapshot::kUnchanged;
    });
    const Snapshot rewalked = RandomPasses::Build(tree);
    ASSERT_NE(SnapshotDifference(walked, guided), "");

    for (const Snapshot *current : {&guided, &rewalked}) {
        const auto disk = std::make_shared<Disk>();
        Baseline baseline(fileOn(disk));
        ASSERT_EQ(baseline.record(Snapshot {}, walked), std::nullopt);
        const std::size_t base = disk->file->size();
        EXPECT_GT(base, 300U * 40 * 8);
        // the same tree walked again: nothing to write
        ASSERT_EQ(baseline.record(walked, RandomPasses::Build(bigTree())), std::nullopt);
        EXPECT_EQ(disk->file->size(), base);
        ASSERT_EQ(baseline.record(walked, *current), std::nullopt);
        EXPECT_LT(disk->file->size() - base, 250U) << "three files changed among 12,000";
        EXPECT_EQ(loadsAs(disk, current), "");
    }
}

// Taken from the pass's comparison, a pass's changes are those taken by comparing the snapshots again, to the byte:
// whatever the comparison found of a directory (its match, its files only retimed, later or not) stands for it.
TEST(Baseline, ThePassesComparisonGivesTheSameRecord)
{
    const baseline::Room room {1 << 30, 1 << 30};
    int retimedOnly = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        const std::vector<Snapshot> snapshots = Passes(seed, 30, 6);
        for (std::size_t k = 1; k < snapshots.size(); ++k) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", pass " + std::to_string(k));
            const Snapshot &previous = snapshots[k - 1];
            const Snapshot &current = snapshots[k];
            std::vector<std::string> listed;
            for (std::uint32_t d = 0; d < current.directoryCount(); ++d)
                if (current.isTop(d))
                    listed.emplace_back(current.name(d));
            SnapshotComparison comparison(previous, current);
            comparison.changes(listed);
            for (std::uint32_t d = 0; d < current.directoryCount(); ++d)
                if (const auto retimed = comparison.diffs().retimedOnly(d); retimed && !retimed->empty())
                    ++retimedOnly;

            const baseline::PassChanges alone = baseline::ChangesBetween(previous, current, room);
            const baseline::PassChanges shared = baseline::ChangesBetween(previous, current, room, &comparison);
            ASSERT_EQ(shared.body, alone.body);
            EXPECT_EQ(shared.differs, alone.differs);
            EXPECT_EQ(shared.whole, alone.whole);
            EXPECT_EQ(shared.replayCost, alone.replayCost);
            EXPECT_EQ(std::tie(shared.previousDirectories, shared.previousFiles, shared.directories, shared.files),
                      std::tie(alone.previousDirectories, alone.previousFiles, alone.directories, alone.files));
        }
    }
    EXPECT_GT(retimedOnly, 100) << "directories whose files were only written, taken from the comparison";
}

// For every byte at which the program could die while recording a sequence of passes: the next start loads the
// last pass whose record was written whole, says nothing is wrong, and records the next pass after it.
TEST(Baseline, ADeathAtAnyByteLoadsTheLastPassRecordedWhole)
{
    const std::vector<Snapshot> snapshots = Passes(7, 12, 4);
    const auto recordAll = [&](const std::shared_ptr<Disk> &disk, std::size_t &recorded) {
        Baseline baseline(fileOn(disk), kSmallRoom);
        for (std::size_t k = 1; k < snapshots.size(); ++k) {
            if (baseline.record(snapshots[k - 1], snapshots[k]))
                return;
            recorded = k;
        }
    };
    const auto whole = std::make_shared<Disk>();
    std::size_t all = 0;
    recordAll(whole, all);
    ASSERT_EQ(all, snapshots.size() - 1);
    ASSERT_GT(whole->written, 2 * whole->file->size()) << "the sequence rewrites the file whole at least once";

    for (std::uint64_t room = 0; room < whole->written; ++room) {
        SCOPED_TRACE("death after " + std::to_string(room) + " bytes");
        const auto disk = std::make_shared<Disk>();
        disk->room = room;
        std::size_t recorded = 0;
        EXPECT_THROW(recordAll(disk, recorded), testing::Killed);
        disk->room.reset();
        ASSERT_EQ(loadsAs(disk, recorded == 0 ? nullptr : &snapshots[recorded]), "");

        Baseline restarted(fileOn(disk), kSmallRoom);
        const std::optional<Snapshot> loaded = restarted.load().snapshot;
        ASSERT_EQ(restarted.record(loaded ? *loaded : Snapshot {}, snapshots[recorded + 1]), std::nullopt);
        ASSERT_EQ(loadsAs(disk, &snapshots[recorded + 1]), "");
    }
}

// For every byte at which the disk could fill up: the pass that cannot be recorded says so, the file keeps the
// last pass recorded, and once there is room again the next pass is recorded.
TEST(Baseline, AFullDiskKeepsTheLastPassRecorded)
{
    const std::vector<Snapshot> snapshots = Passes(11, 10, 4);
    const auto whole = std::make_shared<Disk>();
    {
        Baseline baseline(fileOn(whole), kSmallRoom);
        for (std::size_t k = 1; k < snapshots.size(); ++k)
            ASSERT_EQ(baseline.record(snapshots[k - 1], snapshots[k]), std::nullopt);
    }
    const std::string full =
        "The snapshot kept for the next run, memory, could not be written: the disk is full; what it held before "
        "is unchanged.";
    // the disk full with the file cut back, or with part of a record left at its end
    for (const Disk::Cut cut : {Disk::Cut::Full, Disk::Cut::FullAndTorn}) {
        for (std::uint64_t room = 0; room < whole->written; ++room) {
            SCOPED_TRACE("full after " + std::to_string(room) + " bytes");
            const auto disk = std::make_shared<Disk>();
            disk->room = room;
            disk->cut = cut;
            Baseline baseline(fileOn(disk), kSmallRoom);
            std::size_t recorded = 0;
            std::size_t k = 1;
            for (; k < snapshots.size(); ++k) {
                const std::optional<std::string> problem = baseline.record(snapshots[k - 1], snapshots[k]);
                if (problem) {
                    EXPECT_EQ(*problem, full);
                    break;
                }
                recorded = k;
            }
            ASSERT_LT(k, snapshots.size());
            ASSERT_EQ(loadsAs(disk, recorded == 0 ? nullptr : &snapshots[recorded]), "");
            // room again: the pass after the one that failed is recorded from it
            disk->room.reset();
            ASSERT_EQ(baseline.record(snapshots[k], snapshots[k + 1 < snapshots.size() ? k + 1 : k]), std::nullopt);
            ASSERT_EQ(loadsAs(disk, &snapshots[k + 1 < snapshots.size() ? k + 1 : k]), "");
        }
    }
}

} // namespace
} // namespace tarnwick
