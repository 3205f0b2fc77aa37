// "Report changes made while closed" (chkKeepSnapshots): off, nothing is kept and the first pass records silently;
// on, the first pass after a start reports what changed while the program was not running, once. The baseline that
// cannot be read or written is told once; unticking deletes it; what the list no longer holds is dropped.

#include "harness.h"

#include "app/folder_list.h"
#include "app/kept_snapshots.h"
#include "core/log/history_log.h"
#include "core/os/log_file.h"
#include "core/text/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick::testing {
namespace {

using app::Control;
using app::SettingKey;

constexpr FileTime kTime = 1700000000;

std::vector<Change> sorted(std::vector<Change> changes)
{
    std::sort(changes.begin(), changes.end(),
              [](const Change &a, const Change &b) { return std::tie(a.kind, a.path) < std::tie(b.kind, b.path); });
    return changes;
}

class KeptSnapshotsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        harness.tree.writeFile("watched/keep.txt", kTime);
        harness.tree.writeFile("watched/old.txt", kTime);
        harness.tree.writeFile("watched/sub/inner.txt", kTime);
        harness.tree.writeFile("watched/away/a.txt", kTime);
        harness.tree.writeFile("watched/away/deeper/b.txt", kTime);
        harness.tree.makeFolder("outside");
        folder = harness.tree.folder("watched");
        list({folder});
    }

    void list(const std::vector<std::string> &folders)
    {
        std::string stored;
        for (const std::string &listed : folders)
            stored += listed + std::string(app::kStoredFolderSeparator);
        harness.store(SettingKey::Folders, stored);
    }
    // Closing waits for the worker; the next start reads the same settings, folders and state.
    void restart()
    {
        harness.application.reset();
        harness.start();
    }
    // "Monitor Folder Now (Test)" to its end; the rows it added.
    std::vector<Change> runByHand()
    {
        const std::size_t before = harness.view.history.size();
        harness.app().PushButton6_Click();
        harness.queuedWorker.completeAll();
        std::vector<Change> rows;
        for (std::size_t i = before; i < harness.view.history.size(); ++i)
            rows.insert(rows.end(), harness.view.history[i].changes.begin(), harness.view.history[i].changes.end());
        return rows;
    }
    std::string baselinePath() const { return WithTrailingSeparator(harness.stateFolder()) + "baseline"; }
    bool baselineExists() const { return std::filesystem::exists(PathOf(baselinePath())); }
    std::string log() const
    {
        std::ifstream in(PathOf(harness.application->historyLogPath()), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::size_t logLines() const
    {
        const std::string text = log();
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }
    Change change(ChangeKind kind, const std::string &relative) const
    {
        return {kind, ShownPath(harness.tree.path(relative))};
    }
    // Added, removed, modified, renamed, and a whole folder moved out of the tree.
    std::vector<Change> changeWhileClosed()
    {
        harness.tree.writeFile("watched/new.txt", kTime);
        harness.tree.remove("watched/old.txt");
        harness.tree.setTime("watched/keep.txt", kTime + 60);
        harness.tree.rename("watched/sub/inner.txt", "watched/sub/renamed.txt");
        harness.tree.rename("watched/away", "outside/away");
        return sorted(
            {change(ChangeKind::Added, "watched/new.txt"), change(ChangeKind::Added, "watched/sub/renamed.txt"),
             change(ChangeKind::Removed, "watched/old.txt"), change(ChangeKind::Removed, "watched/sub/inner.txt"),
             change(ChangeKind::Removed, "watched/away/a.txt"),
             change(ChangeKind::Removed, "watched/away/deeper/b.txt"),
             change(ChangeKind::Modified, "watched/keep.txt")});
    }
    std::string unreadable(std::string_view reason) const
    {
        return "The snapshot kept from the last run, " + ShownPath(baselinePath()) +
            ", could not be read: " + std::string(reason) + ". The next inspection records afresh.";
    }
    std::string unwritable(std::string_view reason) const
    {
        return "The snapshot kept for the next run, " + ShownPath(baselinePath()) +
            ", could not be written: " + std::string(reason) + "; what it held before is unchanged.";
    }

    Harness harness;
    std::string folder;
};

TEST_F(KeptSnapshotsTest, OffTheFirstPassAfterAStartRecordsSilentlyAndNothingIsWritten)
{
    harness.store(SettingKey::KeepSnapshots, "on"); // "On" only, as every such setting
    harness.start();
    EXPECT_FALSE(harness.view.checked[Control::chkKeepSnapshots]);
    EXPECT_FALSE(harness.app().keptSnapshots().on());
    EXPECT_TRUE(runByHand().empty());
    changeWhileClosed();
    restart();
    EXPECT_TRUE(runByHand().empty()) << "the first pass after a start records";
    EXPECT_EQ(harness.prompts.messages.back(), "No changes since last monitor.");
    EXPECT_FALSE(std::filesystem::exists(PathOf(harness.stateFolder())));
    EXPECT_EQ(harness.stored(SettingKey::KeepSnapshots), "on") << "an option left as it is is not written";
}

TEST_F(KeptSnapshotsTest, OnTheFirstPassAfterAStartReportsWhatChangedMeanwhileOnce)
{
    harness.store(SettingKey::KeepSnapshots, "On");
    harness.start();
    EXPECT_TRUE(harness.view.checked[Control::chkKeepSnapshots]);
    EXPECT_TRUE(runByHand().empty()) << "nothing was kept yet";
    ASSERT_TRUE(baselineExists());

    harness.application.reset();
    const std::vector<Change> expected = changeWhileClosed();
    harness.start();
    EXPECT_EQ(sorted(runByHand()), expected);
    EXPECT_EQ(harness.prompts.messages.back(), "Done.");
    EXPECT_EQ(logLines(), expected.size()) << log();
    EXPECT_TRUE(harness.prompts.errors.empty());

    // once: neither the next pass nor the next start reports them again
    EXPECT_TRUE(runByHand().empty());
    restart();
    EXPECT_TRUE(runByHand().empty());
    harness.tree.writeFile("watched/later.txt", kTime);
    restart();
    EXPECT_EQ(runByHand(), (std::vector<Change> {change(ChangeKind::Added, "watched/later.txt")}));
    EXPECT_EQ(logLines(), expected.size() + 1);
}

TEST_F(KeptSnapshotsTest, UntickingDeletesTheBaselineEvenWhileAPassRuns)
{
    harness.start();
    harness.app().CheckClick(Control::chkKeepSnapshots, true);
    EXPECT_EQ(harness.stored(SettingKey::KeepSnapshots), "On");
    runByHand();
    ASSERT_TRUE(baselineExists());

    // the pass under way records after the deletion was asked for: the deletion comes after it
    harness.tree.writeFile("watched/during.txt", kTime);
    harness.app().PushButton6_Click();
    harness.app().CheckClick(Control::chkKeepSnapshots, false);
    EXPECT_EQ(harness.stored(SettingKey::KeepSnapshots), "Off");
    harness.queuedWorker.completeAll();
    EXPECT_FALSE(baselineExists());
    runByHand();
    EXPECT_FALSE(baselineExists()) << "off, nothing is written";

    // on again: kept from the next pass on, what the pass holds whole
    harness.app().CheckClick(Control::chkKeepSnapshots, true);
    EXPECT_FALSE(baselineExists());
    runByHand();
    EXPECT_TRUE(baselineExists());
    harness.application.reset();
    harness.tree.remove("watched/during.txt");
    harness.start();
    EXPECT_EQ(runByHand(), (std::vector<Change> {change(ChangeKind::Removed, "watched/during.txt")}));
    EXPECT_TRUE(harness.prompts.errors.empty());
}

// The baseline does not say which exclusions it was recorded under: other patterns delete it, so that a start
// before the next pass cannot report what the new patterns take in as added; that pass writes it anew.
TEST_F(KeptSnapshotsTest, OtherExclusionsDeleteTheBaselineUntilTheNextPass)
{
    harness.tree.writeFile("watched/draft.tmp", kTime);
    harness.store(SettingKey::Exclude, "*.tmp|234SSDEPERATATORZZ|");
    harness.store(SettingKey::KeepSnapshots, "On");
    harness.start();
    EXPECT_TRUE(runByHand().empty());
    ASSERT_TRUE(baselineExists()) << "a start with patterns is not taken for a change of them";

    harness.prompts.exclusionEdits.push_back("");
    harness.app().editExclusions();
    harness.queuedWorker.completeAll();
    EXPECT_FALSE(baselineExists());
    restart();
    EXPECT_TRUE(runByHand().empty()) << "nothing kept: the first pass records the file now taken in silently";
    EXPECT_TRUE(baselineExists());

    // kept under the new patterns: a start reports what changed meanwhile, as before
    harness.application.reset();
    harness.tree.setTime("watched/draft.tmp", kTime + 60);
    harness.start();
    EXPECT_EQ(runByHand(), (std::vector<Change> {change(ChangeKind::Modified, "watched/draft.tmp")}));
    EXPECT_TRUE(harness.prompts.errors.empty());
}

TEST_F(KeptSnapshotsTest, ABaselineThatCannotBeReadIsToldOnceAndReplaced)
{
    struct Case {
        const char *what;
        std::string bytes;
        const char *reason;
    };
    const Case cases[] = {
        {"empty", "", "it is empty"},
        {"another kind of file", "Folders=/home/user/\n", "it is not a file of snapshots"},
        {"cut in its header", "\x89TWKSNAP\x01", "it is cut short"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories(PathOf(harness.stateFolder()));
        std::ofstream(PathOf(baselinePath()), std::ios::binary) << c.bytes;
        harness.store(SettingKey::KeepSnapshots, "On");
        harness.prompts.messages.clear();
        restart();
        EXPECT_TRUE(harness.prompts.messages.empty()) << "read by the first pass, on the worker";
        harness.tree.writeFile("watched/new.txt", kTime);
        EXPECT_TRUE(runByHand().empty()) << "nothing made up: the pass records afresh";
        EXPECT_EQ(harness.prompts.messages,
                  (std::vector<std::string> {unreadable(c.reason), "No changes since last monitor."}));
        runByHand();
        EXPECT_EQ(harness.prompts.messages.size(), 3U) << "told once";

        harness.application.reset();
        harness.tree.remove("watched/new.txt");
        harness.start();
        EXPECT_EQ(runByHand(), (std::vector<Change> {change(ChangeKind::Removed, "watched/new.txt")}))
            << "replaced by the pass after";
    }
}

// A write that keeps failing (a full disk; here a folder in the baseline's place) is told when it starts failing,
// and again only after a write succeeded.
TEST_F(KeptSnapshotsTest, AWriteThatKeepsFailingIsToldOnceWhileItLasts)
{
    std::filesystem::create_directories(PathOf(baselinePath()));
    harness.store(SettingKey::KeepSnapshots, "On");
    harness.start();
    runByHand();
    const std::string folderInPlace = "a folder stands in its place";
    EXPECT_EQ(harness.prompts.messages,
              (std::vector<std::string> {unreadable(folderInPlace), unwritable(folderInPlace),
                                         "No changes since last monitor."}));
    harness.tree.writeFile("watched/new.txt", kTime);
    EXPECT_EQ(runByHand().size(), 1U);
    EXPECT_EQ(harness.prompts.messages.size(), 4U) << "still failing: not told again";

    std::filesystem::remove(PathOf(baselinePath()));
    runByHand();
    ASSERT_TRUE(std::filesystem::is_regular_file(PathOf(baselinePath())));
    EXPECT_EQ(harness.prompts.messages.size(), 5U);

    std::filesystem::remove(PathOf(baselinePath()));
    std::filesystem::create_directories(PathOf(baselinePath()));
    harness.tree.writeFile("watched/newer.txt", kTime);
    runByHand();
    EXPECT_EQ(harness.prompts.messages.at(5), unwritable(folderInPlace)) << "failing again after a success";
    EXPECT_TRUE(harness.prompts.errors.empty());
}

// "Clear List" and a folder removed from the list drop their part of the baseline at the next pass: listed again
// after a restart, the folder is recorded afresh, silently.
TEST_F(KeptSnapshotsTest, WhatTheListNoLongerHoldsIsDroppedAtTheNextPass)
{
    harness.tree.writeFile("second/s.txt", kTime);
    const std::string second = harness.tree.folder("second");
    list({folder, second});
    harness.store(SettingKey::KeepSnapshots, "On");
    harness.start();
    runByHand();

    harness.app().ListView1_DblClick(1); // "second" goes
    runByHand();
    harness.application.reset();
    harness.tree.writeFile("second/new.txt", kTime);
    harness.tree.writeFile("watched/new.txt", kTime);
    list({folder, second});
    harness.start();
    EXPECT_EQ(runByHand(), (std::vector<Change> {change(ChangeKind::Added, "watched/new.txt")}));

    harness.app().PushButton7_Click(); // Clear List: the next pass has nothing listed
    runByHand();
    EXPECT_EQ(harness.prompts.messages.back(), "No folders added.");
    harness.application.reset();
    harness.tree.writeFile("watched/newer.txt", kTime);
    list({folder, second});
    harness.start();
    EXPECT_TRUE(runByHand().empty()) << "both recorded afresh";
    EXPECT_EQ(harness.prompts.messages.back(), "No changes since last monitor.");
}

// Whatever threads run them and whenever they start, the baseline's operations take their turns in the order they
// were asked for; a turn whose work never ran holds no one up.
TEST(KeptBaseline, OperationsTakeTheirTurnsInTheOrderTheyWereAskedFor)
{
    TempTree tree;
    const auto kept = std::make_shared<app::KeptBaseline>(BaselineFileIn(tree.folder("state")));
    for (int round = 0; round < 20; ++round) {
        std::vector<std::shared_ptr<app::KeptBaseline::Turn>> turns;
        for (int i = 0; i < 6; ++i)
            turns.push_back(kept->takeTurn());
        turns[2].reset(); // a work that could not be started
        std::mutex mutex;
        std::vector<int> order;
        std::vector<std::thread> threads;
        for (int i = 5; i >= 0; --i) {
            if (i == 2)
                continue;
            threads.emplace_back([&, i, turn = std::move(turns[static_cast<std::size_t>(i)])]() mutable {
                turn->wait();
                {
                    const std::lock_guard lock(mutex);
                    order.push_back(i);
                }
                turn.reset();
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        EXPECT_EQ(order, (std::vector<int> {0, 1, 3, 4, 5}));
    }
}

} // namespace
} // namespace tarnwick::testing
