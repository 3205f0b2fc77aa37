// A pass trusts only what has arrived: where a system reports on its own time (ReadDirectoryChangesW), a guided pass
// first waits, boundedly, for the report of a marker planted at the top of each watched tree. Tested against a
// source held in memory that reports late when told to, on every system; Windows' own source is tested against
// Windows in os/journal_source_win32_test.cpp.

#include "core/journal/change_journal.h"
#include "core/pass/monitor_pass.h"
#include "core/tests/support/guided_passes.h"
#include "core/tests/support/memory_journal_source.h"
#include "core/tests/support/print_change.h"
#include "core/tests/support/temp_tree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace tarnwick {
namespace {

using testing::MemoryJournalSource;
using testing::PathOf;
using testing::TakenOver;
using testing::TempTree;
using Fate = MemoryJournalSource::MarkerFate;
using Kind = os::JournalEvent::Kind;
using std::chrono::milliseconds;

constexpr FileTime T = 1700000000;
constexpr milliseconds kWait {400};

// Two listed trees, w (w, w/s, w/s/t, w/u) and v, each under one watch as ReadDirectoryChangesW watches them, with
// their markers reported unless a test says otherwise. Constructed after a first pass, which walks and watches.
class MarkerPasses : public ::testing::Test
{
protected:
    explicit MarkerPasses(milliseconds wait = kWait)
    {
        auto owned = std::make_unique<MemoryJournalSource>(false);
        source = owned.get();
        source->markerFate = Fate::Reported;
        journal = std::make_unique<ChangeJournal>(std::move(owned), ChangeJournal::kExaminationCycle, wait);
        for (const char *file : {"w/a.txt", "w/s/b.txt", "w/s/t/c.txt", "w/u/d.txt", "v/e.txt"})
            tree.writeFile(file, T);
        pass();
    }

    // Writes a file, reported as a system that misses nothing reports it.
    void write(const std::string &file, FileTime time)
    {
        const bool created = !std::filesystem::exists(PathOf(tree.path(file)));
        tree.writeFile(file, time);
        const std::size_t cut = file.rfind('/');
        source->report(tree.folder(file.substr(0, cut)), created ? Kind::Entry : Kind::EntryWritten,
                       file.substr(cut + 1));
    }

    std::vector<Change> pass() { return RunMonitorPass(folders, store, nullptr, {journal.get(), false}).changes; }
    Change added(const std::string &file) const { return {ChangeKind::Added, tree.path(file)}; }
    Change modified(const std::string &file) const { return {ChangeKind::Modified, tree.path(file)}; }

    TempTree tree;
    MemoryJournalSource *source = nullptr;
    std::unique_ptr<ChangeJournal> journal;
    std::vector<std::string> folders = {tree.folder("w"), tree.folder("v")};
    SnapshotStore store;
};

// The reports of changes made just before a pass come after it began; they come before the markers the pass
// planted, so the pass that waits for its markers reports the changes at once, and still guides.
TEST_F(MarkerPasses, ReportsThatComeAfterThePassBeganAreTakenIn)
{
    pass();
    source->holdReports();
    write("w/s/t/new.txt", T);
    write("v/e.txt", T + 10);
    const std::size_t planted = source->markersPlanted();
    std::thread system([&] {
        // everything comes in order once both markers are planted, and the pass must let the reader take it in
        source->waitForMarkers(planted + 2);
        source->releaseReports();
    });
    const std::vector<Change> changes = pass();
    system.join();
    EXPECT_EQ(changes, (std::vector<Change> {added("w/s/t/new.txt"), modified("v/e.txt")}));
    EXPECT_EQ(TakenOver(store), 3U) << "w, w/s and w/u are taken over: both trees are guided";
}

struct MissingMarker {
    const char *name;
    Fate first; // of w's marker at the first pass
    bool walksFirst;
    Fate second; // at the pass after
    bool walksSecond;
};

void PrintTo(const MissingMarker &missing, std::ostream *out)
{
    *out << missing.name;
}

class MarkerMissing : public MarkerPasses, public ::testing::WithParamInterface<MissingMarker>
{
};

// A tree whose marker does not come in time may not have had all its reports: it walks, and the other tree is
// still guided. A report of an earlier pass's marker proves nothing of this one. Writes no report tells of show
// which trees walked.
TEST_P(MarkerMissing, MakesItsTreeWalk)
{
    const std::vector<Change> walked = {modified("w/s/t/c.txt")};
    pass();
    source->setMarkerFate(tree.folder("w"), GetParam().first);
    tree.setTime("w/s/t/c.txt", T + 10);
    tree.setTime("v/e.txt", T + 10);
    EXPECT_EQ(pass(), GetParam().walksFirst ? walked : std::vector<Change> {}) << "v is guided";

    source->setMarkerFate(tree.folder("w"), GetParam().second);
    tree.setTime("w/s/t/c.txt", T + 20);
    EXPECT_EQ(pass(), GetParam().walksSecond ? walked : std::vector<Change> {});
}

INSTANTIATE_TEST_SUITE_P(
    , MarkerMissing,
    ::testing::Values(MissingMarker {"NeverReported", Fate::Unreported, true, Fate::Reported, false},
                      MissingMarker {"OnlyAnEarlierMarkerReported", Fate::Split, false, Fate::Unreported, true}),
    [](const ::testing::TestParamInfo<MissingMarker> &info) { return info.param.name; });

// A marker is gone before its pass reads anything: its reports, even one that comes a pass late, make no folder be
// read again.
TEST_F(MarkerPasses, MarkersAreNoChanges)
{
    source->setMarkerFate(tree.folder("w"), Fate::Split);
    for (FileTime time : {T + 10, T + 20}) {
        write("w/u/d.txt", time);
        EXPECT_EQ(pass(), std::vector<Change> {modified("w/u/d.txt")});
        EXPECT_EQ(TakenOver(store), 4U) << "only d.txt is examined; w, w/s, w/s/t and v are taken over";
    }
}

// A top that takes no file (read-only, access denied) cannot be synchronised. It is guided all the same, without a
// wait: a report that comes late is taken in a pass late, where walking at every pass would cost the tree its
// journal.
TEST_F(MarkerPasses, ATopThatTakesNoFileIsGuidedUnsynchronised)
{
    pass();
    source->setMarkerFate(tree.folder("w"), Fate::Refused);
    source->setMarkerFate(tree.folder("v"), Fate::Unneeded);
    write("v/e.txt", T + 10);
    source->holdReports();
    write("w/s/t/new.txt", T);
    EXPECT_EQ(pass(), std::vector<Change> {modified("v/e.txt")}) << "w's report has not come";
    EXPECT_EQ(TakenOver(store), 4U) << "w is guided";
    source->releaseReports();
    EXPECT_EQ(pass(), std::vector<Change> {added("w/s/t/new.txt")});
    EXPECT_EQ(TakenOver(store), 4U);
}

class LongMarkerWait : public MarkerPasses
{
protected:
    LongMarkerWait()
        : MarkerPasses(std::chrono::minutes(1))
    {
    }
};

// The wait ends as soon as the markers came, or the journal closed (the program is closing).
TEST_F(LongMarkerWait, EndsAsSoonAsItCan)
{
    const auto timed = [&] {
        const auto start = std::chrono::steady_clock::now();
        pass();
        return std::chrono::steady_clock::now() - start;
    };
    EXPECT_LT(timed(), std::chrono::seconds(30)) << "the markers came";

    source->markerFate = Fate::Unreported;
    const std::size_t planted = source->markersPlanted();
    std::thread closing([&] {
        source->waitForMarkers(planted + 2);
        journal->close();
    });
    const auto waited = timed();
    closing.join();
    EXPECT_LT(waited, std::chrono::seconds(30)) << "the journal closed";
}

// However many trees wait for their markers, the pass waits about as long as for one.
TEST(MarkerWait, IsOneBoundForAllTreesTogether)
{
    constexpr int kTrees = 5;
    TempTree tree;
    std::vector<std::string> folders;
    for (int i = 0; i < kTrees; ++i) {
        tree.writeFile("t" + std::to_string(i) + "/f.txt", T);
        folders.push_back(tree.folder("t" + std::to_string(i)));
    }
    auto owned = std::make_unique<MemoryJournalSource>(false);
    owned->markerFate = Fate::Unreported;
    ChangeJournal journal(std::move(owned), ChangeJournal::kExaminationCycle, kWait);
    SnapshotStore store;
    RunMonitorPass(folders, store, nullptr, {&journal, false});
    for (int i = 0; i < kTrees; ++i)
        tree.setTime("t" + std::to_string(i) + "/f.txt", T + 10);

    const auto start = std::chrono::steady_clock::now();
    const std::size_t changes = RunMonitorPass(folders, store, nullptr, {&journal, false}).changes.size();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(changes, std::size_t {kTrees}) << "every tree walks";
    EXPECT_GE(waited, kWait);
    EXPECT_LT(waited, kTrees * kWait) << "not one wait a tree";
}

} // namespace
} // namespace tarnwick
