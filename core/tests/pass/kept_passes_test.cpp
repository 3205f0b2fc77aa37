// Passes that keep a baseline between runs: what each pass hands over, recorded, loads back as the store the pass
// left; a program started again from what it loaded reports exactly what one that never stopped reports.

#include "core/baseline/baseline.h"
#include "core/journal/change_journal.h"
#include "core/pass/monitor_pass.h"
#include "core/tests/baseline/memory_file.h"
#include "core/tests/baseline/snapshot_difference.h"
#include "core/tests/support/guided_passes.h"
#include "core/tests/support/memory_journal_source.h"
#include "core/tests/support/patterns.h"
#include "core/tests/support/print_change.h"
#include "core/tests/support/reporting_tree.h"
#include "core/tests/support/temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

using testing::Describe;
using testing::Disk;
using testing::MemoryJournalSource;
using testing::ReportingTree;
using testing::SnapshotDifference;
using testing::TempTree;

constexpr FileTime T = 1700000000;

// A program's run: its journal (trusting nothing it did not see), its baseline over the disk, its store.
struct ProgramRun {
    explicit ProgramRun(const std::shared_ptr<Disk> &disk, const TempTree &work)
    {
        auto owned = std::make_unique<MemoryJournalSource>(true);
        source = owned.get();
        journal = std::make_unique<ChangeJournal>(std::move(owned));
        reporting = std::make_unique<ReportingTree>(work, *source);
        baseline = std::make_unique<Baseline>(std::make_unique<testing::MemoryFile>(disk));
    }

    MemoryJournalSource *source = nullptr;
    std::unique_ptr<ChangeJournal> journal;
    std::unique_ptr<ReportingTree> reporting;
    std::unique_ptr<Baseline> baseline;
    SnapshotStore store;
};

// Files written (later or earlier), added, removed and renamed, folders made, renamed and removed whole.
class Changes
{
public:
    explicit Changes(std::uint32_t seed)
        : m_random(seed)
    {
    }

    std::string make(ReportingTree &tree, const TempTree &work)
    {
        const std::vector<std::string> folders = entries(work, true);
        const std::vector<std::string> files = entries(work, false);
        const std::string folder = pick(folders);
        switch (m_random() % 8) {
        case 0:
        case 1:
            if (!files.empty()) {
                const std::string file = pick(files);
                tree.setTime(file, T + static_cast<FileTime>(m_random() % 200) - 100);
                return "written " + file;
            }
            [[fallthrough]];
        case 2: {
            const std::string file = folder + "/f" + std::to_string(m_next++);
            tree.write(file, T);
            return "added " + file;
        }
        case 3:
            if (!files.empty()) {
                const std::string file = pick(files);
                tree.remove(file);
                return "removed " + file;
            }
            return "nothing";
        case 4:
            if (!files.empty()) {
                const std::string file = pick(files);
                const std::string renamed = file + "r";
                tree.rename(file, renamed);
                return "renamed " + file;
            }
            return "nothing";
        case 5: {
            const std::string made = folder + "/d" + std::to_string(m_next++);
            tree.makeFolder(made);
            tree.write(made + "/in", T);
            return "made " + made;
        }
        case 6:
            if (folder != "w") {
                tree.rename(folder, folder + "m");
                return "renamed " + folder;
            }
            return "nothing";
        default:
            if (folder != "w") {
                tree.remove(folder);
                return "moved away " + folder;
            }
            return "nothing";
        }
    }

private:
    std::string pick(const std::vector<std::string> &from) { return from[m_random() % from.size()]; }

    static std::vector<std::string> entries(const TempTree &work, bool folders)
    {
        std::vector<std::string> found;
        if (folders)
            found.emplace_back("w");
        const std::filesystem::path root = testing::PathOf(work.path("w"));
        for (const auto &entry : std::filesystem::recursive_directory_iterator(root))
            if (entry.is_directory() == folders)
                found.push_back("w/" + entry.path().lexically_relative(root).generic_string());
        std::sort(found.begin(), found.end());
        return found;
    }

    std::mt19937 m_random;
    int m_next = 0;
};

// Over seeded sequences of changes, passes guided by the journal hand over what they changed; recorded after each
// pass, the baseline loads back as the store. Now and then the program starts again from what it loaded, with a
// journal that knows nothing: its first pass reports what a program that never stopped reports, once.
TEST(KeptPasses, EachPassIsRecordedAndARestartReportsWhatChangedMeanwhile)
{
    std::size_t reportedAfterRestarts = 0;
    std::size_t takenOver = 0;
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        TempTree work;
        work.makeFolder("w/a/b");
        work.writeFile("w/one.txt", T);
        work.writeFile("w/a/two.txt", T);
        work.writeFile("w/a/b/three.txt", T);
        const std::vector<std::string> folders = {work.folder("w"), work.folder("w/a")};
        const auto disk = std::make_shared<Disk>();
        auto run = std::make_unique<ProgramRun>(disk, work);
        SnapshotStore walked;
        Changes random(seed);
        std::string done;
        for (int step = 0; step < 12; ++step) {
            const bool restart = step % 4 == 3;
            for (int i = static_cast<int>(seed + step) % 4; i > 0; --i)
                done += "  " + random.make(*run->reporting, work) + "\n";
            if (restart) {
                run = std::make_unique<ProgramRun>(disk, work);
                BaselineLoad load = run->baseline->load();
                ASSERT_EQ(load.problem, "");
                ASSERT_TRUE(load.snapshot);
                run->store = SnapshotStore(std::move(*load.snapshot));
            }
            const PassResult result =
                RunMonitorPass(folders, run->store, nullptr, {run->journal.get(), false, run->baseline.get()});
            const std::vector<Change> expected = RunMonitorPass(folders, walked).changes;
            ASSERT_EQ(result.changes, expected) << "seed " << seed << ", pass " << step << "\nchanges made:\n"
                                                << done << "walk:\n"
                                                << Describe(expected) << "kept:\n"
                                                << Describe(result.changes);
            if (restart)
                reportedAfterRestarts += result.changes.size();
            takenOver += testing::TakenOver(run->store);
            ASSERT_TRUE(result.baselineChanges);
            ASSERT_EQ(run->baseline->record(*result.baselineChanges, run->store.snapshot()), std::nullopt);
            Baseline restarted(std::make_unique<testing::MemoryFile>(disk));
            const BaselineLoad load = restarted.load();
            ASSERT_TRUE(load.snapshot) << load.problem;
            ASSERT_EQ(SnapshotDifference(*load.snapshot, run->store.snapshot()), "")
                << "seed " << seed << ", pass " << step;
        }
    }
    EXPECT_GT(reportedAfterRestarts, 20U) << "changes made while the program was not running";
    EXPECT_GT(takenOver, 100U) << "the journal guided no pass: nothing was taken over";
}

// A pass that hands nothing over: without a baseline, and when it is cancelled (the store is as it was, and so is
// what the baseline holds).
TEST(KeptPasses, NothingIsHandedOverWithoutABaselineOrWhenCancelled)
{
    TempTree work;
    work.writeFile("w/one.txt", T);
    const std::vector<std::string> folders = {work.folder("w")};
    Baseline baseline(std::make_unique<testing::MemoryFile>(std::make_shared<Disk>()));
    SnapshotStore store;
    EXPECT_TRUE(RunMonitorPass(folders, store, nullptr, {nullptr, false, &baseline}).baselineChanges);
    EXPECT_FALSE(RunMonitorPass(folders, store).baselineChanges);
    const std::atomic<bool> cancel {true};
    const PassResult cancelled = RunMonitorPass(folders, store, &cancel, {nullptr, false, &baseline});
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(cancelled.baselineChanges);
}

// A baseline does not keep the exclusions it was recorded under. Loaded where exclusions are in use, what they
// leave out never looks removed, the store keeps only what they leave in, and the baseline follows it.
TEST(KeptPasses, ALoadedBaselineMeetsExclusionsWithoutFalseChanges)
{
    TempTree work;
    work.writeFile("w/keep.txt", T);
    work.writeFile("w/draft.tmp", T);
    work.writeFile("w/node_modules/lib/index.js", T);
    const std::vector<std::string> folders = {work.folder("w")};
    const auto disk = std::make_shared<Disk>();
    {
        Baseline baseline(std::make_unique<testing::MemoryFile>(disk));
        SnapshotStore store;
        const PassResult first = RunMonitorPass(folders, store, nullptr, {nullptr, false, &baseline});
        ASSERT_TRUE(first.baselineChanges);
        ASSERT_EQ(baseline.record(*first.baselineChanges, store.snapshot()), std::nullopt);
    }
    work.writeFile("w/keep.txt", T + 10);
    work.remove("w/draft.tmp");

    const auto patterns = testing::Patterns({"*.tmp", "node_modules/"});
    Baseline baseline(std::make_unique<testing::MemoryFile>(disk));
    BaselineLoad load = baseline.load();
    ASSERT_TRUE(load.snapshot) << load.problem;
    SnapshotStore store(std::move(*load.snapshot));
    const PassResult pass = RunMonitorPass(folders, store, nullptr, {nullptr, false, &baseline, patterns});
    ASSERT_EQ(pass.changes.size(), 1U) << Describe(pass.changes);
    EXPECT_EQ(pass.changes[0].kind, ChangeKind::Modified);
    EXPECT_TRUE(pass.changes[0].path.ends_with("keep.txt")) << pass.changes[0].path;
    ASSERT_TRUE(pass.baselineChanges);
    ASSERT_EQ(baseline.record(*pass.baselineChanges, store.snapshot()), std::nullopt);

    // what the baseline now holds is the store, without what the patterns leave out
    Baseline again(std::make_unique<testing::MemoryFile>(disk));
    BaselineLoad reloaded = again.load();
    ASSERT_TRUE(reloaded.snapshot) << reloaded.problem;
    EXPECT_EQ(reloaded.snapshot->fileCount(), 1U);
    SnapshotStore restarted(std::move(*reloaded.snapshot));
    EXPECT_TRUE(RunMonitorPass(folders, restarted, nullptr, {nullptr, false, nullptr, patterns}).changes.empty());
}

} // namespace
} // namespace tarnwick
