// Rules the journal keeps, each of which a fault put into its code on purpose broke unnoticed before: a folder
// made again under an old name is new, a watch broken while a pass runs is not trusted, a tree that cannot be
// watched gives its watches back, a name table filled to its bound still ends a search.

#include "core/journal/change_journal.h"
#include "core/os/directory_listing.h"
#include "core/pass/monitor_pass.h"
#include "core/snapshot/snapshot.h"
#include "core/tests/support/memory_journal_source.h"
#include "core/tests/support/print_change.h"
#include "core/tests/support/reporting_tree.h"
#include "core/tests/support/temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace tarnwick {
namespace {

using testing::MemoryJournalSource;
using testing::ReportingTree;
using testing::TempTree;
using Kind = os::JournalEvent::Kind;

constexpr FileTime T = 1700000000;

class JournalRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tree.writeFile("w/a.txt", T);
        tree.writeFile("w/s/b.txt", T);
        tree.writeFile("w/s/t/c.txt", T);
    }
    // A guided pass and a walk: their changes, which must agree.
    std::vector<Change> pass()
    {
        const std::vector<Change> guided =
            RunMonitorPass(folders, guidedStore, nullptr, {journal.get(), false}).changes;
        EXPECT_EQ(guided, RunMonitorPass(folders, walkedStore).changes);
        return guided;
    }
    Change added(const std::string &relative) const { return {ChangeKind::Added, tree.path(relative)}; }

    TempTree tree;
    std::unique_ptr<MemoryJournalSource> ownedSource = std::make_unique<MemoryJournalSource>(true);
    MemoryJournalSource *source = ownedSource.get();
    ReportingTree reporting {tree, *source};
    std::unique_ptr<ChangeJournal> journal = std::make_unique<ChangeJournal>(std::move(ownedSource));
    std::vector<std::string> folders = {tree.folder("w")};
    SnapshotStore guidedStore;
    SnapshotStore walkedStore;
};

// A folder deleted and made again under its name between two passes is a new folder: read whole, and watched.
TEST_F(JournalRules, AFolderMadeAgainUnderItsNameIsReadAndWatchedAnew)
{
    pass();
    pass();
    reporting.remove("w/s/t");
    reporting.makeFolder("w/s/t");
    reporting.write("w/s/t/new.txt", T);
    EXPECT_EQ(pass(), (std::vector<Change> {added("w/s/t/new.txt"), {ChangeKind::Removed, tree.path("w/s/t/c.txt")}}));
    reporting.write("w/s/t/later.txt", T);
    EXPECT_EQ(pass(), std::vector<Change> {added("w/s/t/later.txt")}) << "the new folder is watched";
}

// The listed folder itself deleted and made again; the system may give the new one the old one's identity.
TEST_F(JournalRules, AListedFolderMadeAgainWithTheSameIdentityIsWalked)
{
    pass();
    pass();
    for (const char *file : {"w/s/t/c.txt", "w/s/b.txt", "w/a.txt"})
        tree.remove(file);
    tree.remove("w/s/t");
    tree.remove("w/s");
    tree.remove("w");
    source->reportSelf(tree.folder("w"), Kind::SelfDeleted);
    source->reportSelf(tree.folder("w"), Kind::WatchEnded);
    tree.writeFile("w/a.txt", T); // the same name, time and (to the source) identity
    tree.writeFile("w/new.txt", T);
    const std::vector<Change> changes = pass();
    EXPECT_EQ(changes.size(), 3U) << "one addition and two removals";
}

// A watch that breaks while a pass runs: the pass commits, but the tree is not trusted at the next. The pass is
// driven through the journal's own calls, so that the report is taken in before the commit.
TEST_F(JournalRules, AWatchBrokenWhileAPassRunsIsNotTrustedAtTheCommit)
{
    RunMonitorPass(folders, walkedStore);
    const Snapshot &snapshot = walkedStore.snapshot();
    const std::vector<std::string> listed = ListedFolders(folders);
    const auto guidedPass = [&](const std::function<void()> &meanwhile) {
        const ChangeJournal::PassStart start = journal->beginPass(1, listed, false);
        ChangeJournal::WatchBudget budget;
        PassTree top;
        top.path = tree.folder("w");
        journal->startTree(top, start, false, budget);
        if (!top.guided) {
            for (const char *folder : {"w", "w/s", "w/s/t"})
                journal->watchBeforeRead(top, tree.folder(folder), folder == std::string("w"), budget);
        }
        meanwhile();
        journal->commitPass(snapshot, {top}, start, listed, 1);
        return top.guided;
    };
    EXPECT_FALSE(guidedPass([] {})) << "the first pass walks";
    EXPECT_TRUE(guidedPass([] {})) << "then the tree is guided";
    EXPECT_TRUE(guidedPass([&] {
        const std::size_t watches = journal->watchCount();
        source->reportSelf(tree.folder("w/s"), Kind::WatchEnded);
        // the reader takes the report in while the pass runs
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (journal->watchCount() == watches && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_LT(journal->watchCount(), watches);
    }));
    EXPECT_FALSE(guidedPass([] {})) << "a watch broke while the pass before ran";
}

// A tree with a folder on a file system that does not report everything walks unwatched, and gives back every
// watch it took.
TEST_F(JournalRules, ATreeOnAnUnsupportedFileSystemGivesItsWatchesBack)
{
    source->failWatch(tree.folder("w/s/t"), os::WatchStatus::Unsupported);
    pass();
    EXPECT_EQ(journal->watchCount(), 0U);
    EXPECT_EQ(source->activeWatches(), 0U);
    reporting.setTimeUnreported("w/a.txt", T + 5);
    EXPECT_EQ(pass().size(), 1U) << "it walks at every pass";
}

// A folder of exactly as many recorded files as fill its name table to its bound, and an entry never recorded
// ("~lock"), gets one more file: the pass that reads it for the reported name ends, and reports it.
TEST_F(JournalRules, AFolderFillingItsNameTableTakesOneMoreFile)
{
    for (const int count : {16, 32, 64}) {
        const std::string folder = "full" + std::to_string(count);
        for (int i = 0; i < count; ++i)
            tree.writeFile(folder + "/f" + std::to_string(i), T);
        tree.writeFile(folder + "/~lock", T);
        folders = {tree.folder(folder)};
        pass();
        pass();
        reporting.write(folder + "/one-more", T);
        EXPECT_EQ(pass(), std::vector<Change> {added(folder + "/one-more")}) << count;
    }
}

// A link to a file of a watched folder is examined only when a report tells of its target; a report that a folder
// above the target moved tells of it too, even one that names only that folder.
TEST_F(JournalRules, AReportOfAFolderAboveALinksTargetTellsOfTheLink)
{
    tree.writeFile("w/u/x.txt", T);
    std::error_code error;
    std::filesystem::create_symlink(testing::PathOf(tree.path("w/s/t/c.txt")), testing::PathOf(tree.path("w/u/link")),
                                    error);
    if (error || os::ExamineEntry(tree.path("w/u/link")).marks == 0)
        GTEST_SKIP() << "this system's listing does not follow links to files";
    pass();
    pass();
    tree.rename("w/s", "elsewhere");
    source->report(tree.folder("w"), Kind::Entry, "s");
    const std::vector<Change> changes = pass();
    EXPECT_TRUE(std::find(changes.begin(), changes.end(), Change {ChangeKind::Removed, tree.path("w/u/link")}) !=
                changes.end());
}

} // namespace
} // namespace tarnwick
