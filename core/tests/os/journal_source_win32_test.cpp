// The change journal over ReadDirectoryChangesW, against Windows (and Wine).

#include "core/journal/change_journal.h"
#include "core/os/file_status.h"
#include "core/os/journal_source.h"
#include "core/os/journal_source_win32.h"
#include "core/os/wide_text.h"
#include "core/pass/monitor_pass.h"
#include "core/tests/support/guided_passes.h"
#include "core/tests/support/print_change.h"
#include "core/tests/support/temp_tree.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include <windows.h>

namespace tarnwick {
namespace {

using namespace os;
using testing::TakenOver;
using testing::TempTree;

constexpr FileTime T = 1700000000;

// Reports come from the system on its own time (under Wine, later still): the tests wait for the one they need,
// bounded so that a report that never comes fails the test instead of hanging it. The journal's reader can be held
// back, as behind a busy reader, so that the system's reports pile up; or held until a pass has begun, as on a
// system slower than Wine, which reports within microseconds.
class ReportsSeen final : public JournalSource
{
public:
    explicit ReportsSeen(std::unique_ptr<JournalSource> inner)
        : m_inner(std::move(inner))
    {
    }

    // True once a report named the entry (relative to its watched folder); the empty name: the folder itself, or
    // reports lost.
    bool waitFor(const std::string &name)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_names.contains(name); });
    }

    // From its next wait on, the journal's reader stays away until released.
    void holdReader()
    {
        const std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void releaseReader()
    {
        const std::lock_guard lock(m_mutex);
        m_held = false;
        m_changed.notify_all();
    }
    // Held as above, and only the reader takes reports in: they come to the reader once the calling thread has begun
    // a pass (with its first call to the source), never before.
    void holdReportsUntilAPassBegins()
    {
        const std::lock_guard lock(m_mutex);
        m_held = true;
        m_passThread = std::this_thread::get_id();
        m_passBegun = false;
    }
    // True once the reader stays away.
    bool readerHeld()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_held && m_parked; });
    }

    bool watchesEachDirectory() const override { return m_inner->watchesEachDirectory(); }
    WatchResult watch(const std::string &path, bool top) override { return m_inner->watch(path, top); }
    void unwatch(int watch) override { m_inner->unwatch(watch); }
    std::optional<FileIdentity> identify(const std::string &path) override { return m_inner->identify(path); }
    std::size_t watchLimit(std::size_t held) override { return m_inner->watchLimit(held); }
    bool surroundingsChanged() override { return m_inner->surroundingsChanged(); }
    std::vector<OpenFile> filesOpenForWriting() override { return m_inner->filesOpenForWriting(); }
    Marker plantMarker(const std::string &top) override
    {
        onlyTheReaderTakesReports();
        return m_inner->plantMarker(top);
    }
    void read(std::vector<JournalEvent> &events) override
    {
        if (onlyTheReaderTakesReports())
            return;
        const std::size_t before = events.size();
        m_inner->read(events);
        const std::lock_guard lock(m_mutex);
        for (std::size_t i = before; i < events.size(); ++i)
            m_names.insert(events[i].name);
        if (m_passBegun && std::this_thread::get_id() != m_passThread)
            m_passThread = {}; // the reader has taken reports in
        m_changed.notify_all();
    }
    bool wait() override
    {
        {
            std::unique_lock lock(m_mutex);
            m_parked = true;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return !m_held || m_interrupted; });
            m_parked = false;
        }
        return m_inner->wait();
    }
    void interrupt() override
    {
        {
            const std::lock_guard lock(m_mutex);
            m_interrupted = true;
            m_changed.notify_all();
        }
        m_inner->interrupt();
    }

private:
    // A call of the thread whose pass lets the reader go: the reader goes, and until it has read, that thread
    // finds nothing.
    bool onlyTheReaderTakesReports()
    {
        const std::lock_guard lock(m_mutex);
        if (m_passThread == std::thread::id() || std::this_thread::get_id() != m_passThread)
            return false;
        m_passBegun = true;
        m_held = false;
        m_changed.notify_all();
        return true;
    }

    std::unique_ptr<JournalSource> m_inner;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<std::string> m_names;
    bool m_held = false;
    bool m_parked = false;
    bool m_interrupted = false;
    std::thread::id m_passThread; // while set, the thread of that pass takes no report in
    bool m_passBegun = false;
};

TEST(JournalOnWindows, AChangeInANestedFolderIsSeen)
{
    TempTree tree;
    tree.writeFile("w/a/b/old.txt", T);
    tree.writeFile("w/x/other.txt", T);
    auto source = std::make_unique<ReportsSeen>(SystemJournalSource());
    ReportsSeen &reports = *source;
    ChangeJournal journal(std::move(source));
    SnapshotStore store;
    const std::vector<std::string> folders = {tree.folder("w")};
    RunMonitorPass(folders, store, nullptr, {&journal, false});
    EXPECT_EQ(journal.watchCount(), 1U) << "one watch for the whole tree";

    tree.writeFile("w/a/b/new.txt", T);
    ASSERT_TRUE(reports.waitFor("a\\b\\new.txt"));
    EXPECT_EQ(RunMonitorPass(folders, store, nullptr, {&journal, false}).changes,
              (std::vector<Change> {{ChangeKind::Added, tree.path("w/a/b/new.txt")}}));
    EXPECT_GE(TakenOver(store), 2U) << "w\\x and w\\a are not read again";
}

// The watch shares deleting and renaming, and lets a folder go as soon as its path leads elsewhere, so the user
// can rename and delete a watched folder while the program runs.
TEST(JournalOnWindows, AWatchedFolderCanBeRenamedAndDeleted)
{
    TempTree tree;
    tree.writeFile("w/a.txt", T);
    tree.writeFile("w/s/b.txt", T);
    ChangeJournal journal(SystemJournalSource());
    SnapshotStore guided;
    SnapshotStore walked;
    const std::vector<std::string> folders = {tree.folder("w")};
    const auto passes = [&] {
        const std::vector<Change> changes = RunMonitorPass(folders, guided, nullptr, {&journal, false}).changes;
        EXPECT_EQ(changes, RunMonitorPass(folders, walked).changes);
        return changes;
    };
    passes();
    ASSERT_EQ(journal.watchCount(), 1U);

    ASSERT_TRUE(::MoveFileW(WideFromWtf8(tree.path("w")).c_str(), WideFromWtf8(tree.path("renamed")).c_str()));
    EXPECT_TRUE(passes().empty()) << "a listed folder that is missing keeps its snapshot";
    EXPECT_EQ(journal.watchCount(), 0U);
    tree.remove("renamed");
    EXPECT_FALSE(FolderExists(tree.path("renamed")));

    tree.writeFile("w/a.txt", T);
    tree.writeFile("w/new.txt", T);
    EXPECT_EQ(passes(),
              (std::vector<Change> {{ChangeKind::Added, tree.path("w/new.txt")},
                                    {ChangeKind::Removed, tree.path("w/s/b.txt")}}));
    ASSERT_EQ(journal.watchCount(), 1U);

    ASSERT_TRUE(::DeleteFileW(WideFromWtf8(tree.path("w/a.txt")).c_str()));
    ASSERT_TRUE(::DeleteFileW(WideFromWtf8(tree.path("w/new.txt")).c_str()));
    ASSERT_TRUE(::RemoveDirectoryW(WideFromWtf8(tree.path("w")).c_str()));
    passes();
    // Windows ends the watch of a deleted folder at once; Wine says nothing while the folder is held, and the
    // folder goes when a walk renews the watch
    EXPECT_TRUE(RunMonitorPass(folders, guided, nullptr, {&journal, true}).changes.empty());
    EXPECT_EQ(journal.watchCount(), 0U);
    EXPECT_FALSE(FolderExists(tree.path("w")));
}

// A file written just before a scheduled pass is reported at that pass, though its report comes after the pass
// began: the pass waits for its marker's report, which comes after. The marker itself is no change and makes no
// folder be read.
TEST(JournalOnWindows, AFileWrittenJustBeforeAPassIsReportedAtThatPass)
{
    TempTree tree;
    tree.writeFile("w/a/b/old.txt", T);
    tree.writeFile("w/x/other.txt", T);
    auto source = std::make_unique<ReportsSeen>(SystemJournalSource());
    ReportsSeen &reports = *source;
    ChangeJournal journal(std::move(source));
    SnapshotStore store;
    SnapshotStore walked;
    const std::vector<std::string> folders = {tree.folder("w")};
    RunMonitorPass(folders, store, nullptr, {&journal, false});
    RunMonitorPass(folders, walked);
    for (int i = 0; i < 3; ++i) {
        reports.holdReportsUntilAPassBegins();
        // a change of w/x wakes the reader, which then stays away
        const std::string kick = "w/x/kick" + std::to_string(i) + ".txt";
        tree.writeFile(kick, T);
        ASSERT_TRUE(reports.readerHeld());
        const std::string file = "w/a/b/new" + std::to_string(i) + ".txt";
        tree.writeFile(file, T);
        const std::vector<Change> changes = RunMonitorPass(folders, store, nullptr, {&journal, false}).changes;
        EXPECT_EQ(changes, RunMonitorPass(folders, walked).changes) << "pass " << i;
        EXPECT_EQ(changes.size(), 2U) << "pass " << i;
        EXPECT_EQ(TakenOver(store), 2U) << "w and w/a are taken over, pass " << i;
    }
}

// Reports that overflow the buffer tell nothing of where the changes were: the tree walks, and a burst of changes
// deep in it is reported in full. The reader is held back while the burst piles up past a small buffer, so the
// buffer overflows whatever the timing.
TEST(JournalOnWindows, AnOverflowMakesTheTreeWalk)
{
    TempTree tree;
    tree.writeFile("w/keep.txt", T);
    tree.writeFile("w/deep/er/old.txt", T);
    auto source = std::make_unique<ReportsSeen>(DirectoryChangesJournalSource(1024));
    ReportsSeen &reports = *source;
    ChangeJournal journal(std::move(source));
    SnapshotStore guided;
    SnapshotStore walked;
    const std::vector<std::string> folders = {tree.folder("w")};
    RunMonitorPass(folders, guided, nullptr, {&journal, false});
    RunMonitorPass(folders, walked);

    reports.holdReader();
    for (int i = 0; i < 100; ++i)
        tree.writeFile("w/deep/er/burst-" + std::to_string(i) + "-of-changes-made-at-once.txt", T);
    reports.releaseReader();
    ASSERT_TRUE(reports.waitFor("")) << "the buffer overflowed";
    const std::vector<Change> changes = RunMonitorPass(folders, guided, nullptr, {&journal, false}).changes;
    EXPECT_EQ(changes, RunMonitorPass(folders, walked).changes);
    EXPECT_EQ(changes.size(), 100U);
    EXPECT_EQ(TakenOver(guided), 0U) << "the tree walks";
}

} // namespace
} // namespace tarnwick
