// The change journal's logic against a source held in memory, on every system: passes guided by it report what
// walks report, read only what reports named, and walk wherever a report is in doubt. The sources of the systems
// are tested against the systems in os/.

#include "core/journal/change_journal.h"
#include "core/pass/monitor_pass.h"
#include "core/tests/support/guided_passes.h"
#include "core/tests/support/memory_journal_source.h"
#include "core/tests/support/patterns.h"
#include "core/tests/support/print_change.h"
#include "core/tests/support/reporting_tree.h"
#include "core/tests/support/temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <thread>

namespace tarnwick {
namespace {

using testing::Describe;
using testing::MemoryJournalSource;
using testing::PathOf;
using testing::ReportingTree;
using testing::TakenOver;
using testing::TempTree;
using Kind = os::JournalEvent::Kind;

constexpr FileTime T = 1700000000;

// Random changes in the areas "r" and "s", which hold the listed folders, and "o" outside them.
class RandomChanges
{
public:
    RandomChanges(ReportingTree &tree, const TempTree &work, std::uint32_t seed)
        : m_tree(tree)
        , m_random(seed)
        , m_root(work.folder())
    {
        for (const char *area : {"r", "s", "o"})
            m_tree.makeFolder(area);
        for (int i = 0; i < 8; ++i)
            m_tree.makeFolder(pick(folders()) + "/" + folderName());
        for (int i = 0; i < 14; ++i)
            m_tree.write(pick(folders()) + "/" + fileName(), time());
    }

    std::vector<std::string> folderList(const TempTree &tree)
    {
        std::vector<std::string> list = {tree.folder("r")};
        for (int extra = static_cast<int>(m_random() % 3); extra > 0; --extra) {
            const std::string folder = pick(folders());
            if (!folder.starts_with("o"))
                list.push_back(tree.folder(folder));
        }
        if (m_random() % 2)
            list.push_back(tree.folder("s"));
        list.push_back(tree.folder("r/later"));
        return list;
    }

    std::string change()
    {
        const std::vector<std::string> open = folders();
        const std::vector<std::string> present = files();
        const std::string folder = pick(open);
        const std::string file = present.empty() ? folder + "/" + fileName() : pick(present);
        switch (m_random() % 9) {
        case 0:
            m_tree.write(folder + "/" + fileName(), time());
            return "write in " + folder;
        case 1:
            if (!m_tree.exists(file))
                return "nothing";
            m_tree.remove(file);
            return "delete " + file;
        case 2:
            if (!m_tree.exists(file))
                return "nothing";
            m_tree.setTime(file, time());
            return "new time " + file;
        case 3: {
            const std::string to = folder + "/" + fileName();
            if (!m_tree.exists(file) || m_tree.isFolder(to) || to == file)
                return "nothing";
            m_tree.rename(file, to);
            return "rename " + file + " to " + to;
        }
        case 4: {
            const std::string from = pick(open);
            const std::string to = pick(open) + "/" + folderName();
            if (isArea(from) || m_tree.exists(to) || to.starts_with(from + "/"))
                return "nothing";
            m_tree.rename(from, to);
            return "move folder " + from + " to " + to;
        }
        case 5: {
            const std::string deep = folder + "/" + folderName() + "/" + folderName();
            if (m_tree.exists(deep) && !m_tree.isFolder(deep))
                return "nothing";
            for (std::string part = deep; part.size() > folder.size(); part = part.substr(0, part.rfind('/')))
                if (m_tree.exists(part) && !m_tree.isFolder(part))
                    return "nothing";
            m_tree.makeFolder(deep);
            m_tree.write(deep + "/" + fileName(), time());
            return "mkdir -p " + deep;
        }
        case 6:
            if (isArea(folder))
                return "nothing";
            m_tree.remove(folder);
            return "delete folder " + folder;
        case 7: {
            // an atomic save: a new file renamed over the old one
            const std::string temporary = folder + "/.save.tmp";
            m_tree.write(temporary, time());
            const std::string target = folder + "/" + fileName();
            if (m_tree.isFolder(target))
                return "nothing";
            m_tree.rename(temporary, target);
            return "save " + target;
        }
        default:
            if (!m_tree.exists(file))
                return "nothing";
            m_tree.remove(file);
            m_tree.makeFolder(file);
            return "file to folder " + file;
        }
    }

private:
    template<typename T>
    const T &pick(const std::vector<T> &from)
    {
        return from[m_random() % from.size()];
    }
    static bool isArea(const std::string &folder) { return folder == "r" || folder == "s" || folder == "o"; }
    std::string folderName()
    {
        static const char *const names[] = {"a", "b", "later", "deep"};
        return names[m_random() % std::size(names)];
    }
    std::string fileName()
    {
        static const char *const names[] = {"f1.txt", "f2.txt", "g", "~lock", "a"};
        return names[m_random() % std::size(names)];
    }
    FileTime time() { return T + static_cast<FileTime>(m_random() % 4) * 10; }

    std::vector<std::string> entries(bool wantFolders) const
    {
        std::vector<std::string> found;
        for (const char *area : {"r", "s", "o"}) {
            if (wantFolders)
                found.emplace_back(area);
            const std::filesystem::path root = PathOf(m_root + area);
            for (const auto &entry : std::filesystem::recursive_directory_iterator(root)) {
                if (entry.is_directory() == wantFolders)
                    found.push_back(area + ("/" + testing::TextOf(entry.path().lexically_relative(root))));
            }
        }
        for (std::string &path : found)
            std::replace(path.begin(), path.end(), '\\', '/');
        std::sort(found.begin(), found.end());
        return found;
    }

    std::vector<std::string> folders() const { return entries(true); }
    std::vector<std::string> files() const { return entries(false); }

    ReportingTree &m_tree;
    std::mt19937 m_random;
    std::string m_root;
};

class GuidedPasses : public ::testing::TestWithParam<bool>
{
};

// The core property, over seeded sequences of changes, with one watch a directory and with one watch a tree.
TEST_P(GuidedPasses, ReportWhatWalksReport)
{
    const bool eachDirectory = GetParam();
    std::size_t takenOver = 0;
    for (std::uint32_t seed = 100; seed < 160; ++seed) {
        TempTree work;
        auto owned = std::make_unique<MemoryJournalSource>(eachDirectory);
        MemoryJournalSource &source = *owned;
        ChangeJournal journal(std::move(owned));
        ReportingTree tree(work, source);
        RandomChanges random(tree, work, seed);
        const std::vector<std::string> folders = random.folderList(work);
        SnapshotStore guided;
        SnapshotStore walked;
        std::string done;
        for (int step = 0; step < 8; ++step) {
            for (int i = step == 0 ? 0 : 1 + static_cast<int>(seed % 3); i > 0; --i)
                done += "  " + random.change() + "\n";
            const std::vector<Change> actual = RunMonitorPass(folders, guided, nullptr, {&journal, false}).changes;
            const std::vector<Change> expected = RunMonitorPass(folders, walked).changes;
            takenOver += TakenOver(guided);
            ASSERT_EQ(actual, expected) << "seed " << seed << ", pass " << step << "\nchanges made:\n"
                                        << done << "walk:\n"
                                        << Describe(expected) << "guided:\n"
                                        << Describe(actual);
        }
    }
    EXPECT_GT(takenOver, 300U) << "the journal guided no pass: nothing was compared";
}

// The same with exclusion patterns that change now and then: a guided pass leaves out what a walk leaves out, and
// after a change of them it trusts nothing the journal took over under the old ones.
TEST_P(GuidedPasses, ReportWhatWalksReportWithExclusionsThatChange)
{
    const bool eachDirectory = GetParam();
    static const char *const pool[] = {"a/", "f1*", "/later/", "deep/**/g", "!f2.txt", "*.txt", "b", "later/a/"};
    std::size_t takenOver = 0;
    for (std::uint32_t seed = 300; seed < 340; ++seed) {
        TempTree work;
        auto owned = std::make_unique<MemoryJournalSource>(eachDirectory);
        MemoryJournalSource &source = *owned;
        ChangeJournal journal(std::move(owned));
        ReportingTree tree(work, source);
        RandomChanges random(tree, work, seed);
        std::mt19937 choose(seed);
        const std::vector<std::string> folders = random.folderList(work);
        SnapshotStore guided;
        SnapshotStore walked;
        std::vector<std::string> lines;
        std::string done;
        for (int step = 0; step < 10; ++step) {
            for (int i = step == 0 ? 0 : 1 + static_cast<int>(seed % 3); i > 0; --i)
                done += "  " + random.change() + "\n";
            if (choose() % 3 == 0) {
                lines.clear();
                for (int n = static_cast<int>(choose() % 4); n > 0; --n)
                    lines.emplace_back(pool[choose() % std::size(pool)]);
                done += "  patterns:";
                for (const std::string &line : lines)
                    done += " " + line;
                done += "\n";
            }
            const std::shared_ptr<const ExclusionPatterns> patterns = testing::Patterns(lines);
            const std::vector<Change> actual =
                RunMonitorPass(folders, guided, nullptr, {&journal, false, nullptr, patterns}).changes;
            const std::vector<Change> expected =
                RunMonitorPass(folders, walked, nullptr, {nullptr, false, nullptr, patterns}).changes;
            takenOver += TakenOver(guided);
            ASSERT_EQ(actual, expected) << "seed " << seed << ", pass " << step << "\nchanges made:\n"
                                        << done << "walk:\n"
                                        << Describe(expected) << "guided:\n"
                                        << Describe(actual);
        }
    }
    EXPECT_GT(takenOver, 100U) << "the journal guided no pass: nothing was compared";
}

INSTANTIATE_TEST_SUITE_P(, GuidedPasses, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("OneWatchADirectory") : std::string("OneWatchATree");
                         });

// A listed tree watched by a journal over the memory source, next to a store kept by walks alone.
class JournalPasses : public ::testing::Test
{
protected:
    explicit JournalPasses(bool eachDirectory = true)
    {
        auto owned = std::make_unique<MemoryJournalSource>(eachDirectory);
        source = owned.get();
        journal = std::make_unique<ChangeJournal>(std::move(owned));
        reporting = std::make_unique<ReportingTree>(tree, *source);
        tree.writeFile("w/a.txt", T);
        tree.writeFile("w/s/b.txt", T);
        tree.writeFile("w/s/t/c.txt", T);
        tree.writeFile("w/u/d.txt", T);
        tree.makeFolder("outside");
    }

    // A guided pass and a walk over the same folders: the changes of both, the directories the guided one read
    // whole (its watches) and how many it took over without reading.
    struct Passes {
        std::vector<Change> guided;
        std::vector<Change> walked;
        std::set<std::string> readWhole;
        std::size_t takenOver = 0;
    };
    Passes pass(bool walk = false)
    {
        Passes passes;
        source->takeWatched();
        passes.guided = RunMonitorPass(folders, guidedStore, nullptr, {journal.get(), walk}).changes;
        for (const std::string &path : source->takeWatched())
            passes.readWhole.insert(path);
        passes.takenOver = TakenOver(guidedStore);
        passes.walked = RunMonitorPass(folders, walkedStore).changes;
        return passes;
    }
    std::set<std::string> folderSet(std::initializer_list<const char *> relative) const
    {
        std::set<std::string> result;
        for (const char *path : relative)
            result.insert(tree.folder(path));
        return result;
    }
    Change added(const std::string &relative) const { return {ChangeKind::Added, tree.path(relative)}; }

    TempTree tree;
    MemoryJournalSource *source = nullptr;
    std::unique_ptr<ChangeJournal> journal;
    std::unique_ptr<ReportingTree> reporting;
    std::vector<std::string> folders = {tree.folder("w")};
    SnapshotStore guidedStore;
    SnapshotStore walkedStore;
};

TEST_F(JournalPasses, ReadOnlyWhatReportsNamed)
{
    const std::set<std::string> everything = folderSet({"w", "w/s", "w/s/t", "w/u"});
    EXPECT_EQ(pass().readWhole, everything) << "the first pass walks";
    EXPECT_EQ(journal->watchCount(), 4U);
    Passes passes = pass();
    EXPECT_TRUE(passes.guided.empty());
    EXPECT_EQ(passes.readWhole, std::set<std::string> {}) << "nothing changed: nothing is read";

    reporting->write("w/s/t/new.txt", T);
    passes = pass();
    EXPECT_EQ(passes.guided, std::vector<Change> {added("w/s/t/new.txt")});
    EXPECT_EQ(passes.takenOver, 3U) << "only w/s/t is read, for the name reported";

    reporting->setTime("w/u/d.txt", T + 60);
    reporting->setTime("w/a.txt", T - 60);
    passes = pass();
    EXPECT_EQ(passes.guided, passes.walked);
    EXPECT_EQ(passes.guided.size(), 1U);
    EXPECT_EQ(passes.takenOver, 2U) << "written files are examined where they are";

    reporting->makeFolder("w/n/m");
    reporting->write("w/n/m/e.txt", T);
    passes = pass();
    EXPECT_EQ(passes.guided, std::vector<Change> {added("w/n/m/e.txt")});
    EXPECT_EQ(passes.readWhole, folderSet({"w/n", "w/n/m"})) << "a new folder is read with all below it";

    passes = pass(true);
    EXPECT_EQ(passes.readWhole, folderSet({"w", "w/s", "w/s/t", "w/u", "w/n", "w/n/m"}))
        << "\"Monitor Folder Now (Test)\" walks";
    EXPECT_EQ(passes.takenOver, 0U);
}

enum class Fault {
    ReportsLost,
    TooManyReports,
    WatchEndedUnexplained,
    TopReplaced,
    MountsChanged,
    NoRoomForAWatch,
    UnsupportedFileSystem,
    WatchFailed,
};

struct FaultCase {
    Fault fault;
    bool eachDirectory;
};

class JournalFaults : public JournalPasses, public ::testing::WithParamInterface<FaultCase>
{
protected:
    JournalFaults()
        : JournalPasses(GetParam().eachDirectory)
    {
    }
};

// Each fault makes a pass walk the tree in full and report what the walk reports: at once where the fault is a
// report, at the pass after where it is a watch that could not be added (the pass that adds it reads that folder
// anyway). Once a walk has every watch in place again, the journal guides the passes again. A write no report
// tells of shows whether a pass walked.
TEST_P(JournalFaults, MakeAPassWalk)
{
    const Fault fault = GetParam().fault;
    pass();
    reporting->setTimeUnreported("w/s/t/c.txt", T + 30);
    // the guided pass alone, so that the walks see the write when the guided passes do
    ASSERT_TRUE(RunMonitorPass(folders, guidedStore, nullptr, {journal.get(), false}).changes.empty())
        << "a write no report tells of is seen by a walk only";

    const bool atWatch =
        fault == Fault::NoRoomForAWatch || fault == Fault::UnsupportedFileSystem || fault == Fault::WatchFailed;
    switch (fault) {
    case Fault::ReportsLost:
        source->loseReports();
        break;
    case Fault::TooManyReports:
        // more folders arrived than the trees hold: counting them costs more than walking
        for (int i = 0; i < 6000; ++i)
            source->report(tree.folder("w/s"), Kind::DirectoryArrived, "gone" + std::to_string(i));
        break;
    case Fault::WatchEndedUnexplained:
        source->reportSelf(tree.folder(GetParam().eachDirectory ? "w/s" : "w"), Kind::WatchEnded);
        break;
    case Fault::TopReplaced:
        source->replace(tree.folder("w"));
        break;
    case Fault::MountsChanged:
        source->changeSurroundings();
        break;
    case Fault::NoRoomForAWatch:
    case Fault::UnsupportedFileSystem:
    case Fault::WatchFailed: {
        const os::WatchStatus status = fault == Fault::NoRoomForAWatch ? os::WatchStatus::NoRoom
            : fault == Fault::UnsupportedFileSystem                    ? os::WatchStatus::Unsupported
                                                                       : os::WatchStatus::Failed;
        source->failWatch(tree.folder("w/s/new-folder"), status);
        reporting->makeFolder("w/s/new-folder");
        break;
    }
    }
    if (atWatch) {
        // the pass that adds the watch reads that folder anyway, and takes the rest over; the tree walks at the next
        EXPECT_TRUE(RunMonitorPass(folders, guidedStore, nullptr, {journal.get(), false}).changes.empty());
        EXPECT_GT(TakenOver(guidedStore), 0U);
        source->failWatch(tree.folder("w/s/new-folder"), os::WatchStatus::Watched);
    }
    Passes passes = pass();
    EXPECT_EQ(passes.guided, passes.walked);
    EXPECT_EQ(passes.takenOver, 0U) << "the tree is walked";
    EXPECT_EQ(passes.guided.size(), 1U) << "the write no report told of is seen";

    reporting->setTime("w/s/t/c.txt", T + 50);
    passes = pass();
    EXPECT_EQ(passes.guided, passes.walked);
    EXPECT_EQ(passes.guided.size(), 1U);
    EXPECT_GT(passes.takenOver, 0U) << "with every watch in place again, the journal guides";
}

std::string FaultName(const ::testing::TestParamInfo<FaultCase> &info)
{
    static const char *const names[] = {"ReportsLost",   "TooManyReports",  "WatchEndedUnexplained", "TopReplaced",
                                        "MountsChanged", "NoRoomForAWatch", "UnsupportedFileSystem", "WatchFailed"};
    return std::string(names[static_cast<int>(info.param.fault)]) +
        (info.param.eachDirectory ? "OneWatchADirectory" : "OneWatchATree");
}

INSTANTIATE_TEST_SUITE_P(
    , JournalFaults,
    ::testing::Values(FaultCase {Fault::ReportsLost, true}, FaultCase {Fault::ReportsLost, false},
                      FaultCase {Fault::TooManyReports, true}, FaultCase {Fault::WatchEndedUnexplained, true},
                      FaultCase {Fault::WatchEndedUnexplained, false}, FaultCase {Fault::TopReplaced, true},
                      FaultCase {Fault::TopReplaced, false}, FaultCase {Fault::MountsChanged, true},
                      FaultCase {Fault::NoRoomForAWatch, true}, FaultCase {Fault::UnsupportedFileSystem, true},
                      FaultCase {Fault::WatchFailed, true}),
    FaultName);

TEST_F(JournalPasses, AFolderMovedOutOfTheTreeGoesWithItsWatches)
{
    pass();
    EXPECT_EQ(journal->watchCount(), 4U);
    reporting->rename("w/s", "outside/s");
    Passes passes = pass();
    EXPECT_EQ(passes.guided, passes.walked);
    EXPECT_EQ(passes.guided.size(), 2U);
    EXPECT_EQ(passes.takenOver, 1U) << "w is read for the name reported, w/u taken over";
    EXPECT_EQ(journal->watchCount(), 2U) << "the watches of w/s and w/s/t are dropped";

    // what happens to it out there is no concern of the tree's, nor is its return a surprise
    reporting->write("outside/s/t/more.txt", T);
    EXPECT_EQ(pass().readWhole, std::set<std::string> {});
    reporting->rename("outside/s", "w/back");
    passes = pass();
    EXPECT_EQ(passes.guided, passes.walked);
    EXPECT_EQ(passes.guided.size(), 3U);
    EXPECT_EQ(passes.readWhole, folderSet({"w/back", "w/back/t"}));
}

TEST_F(JournalPasses, ATreeThatWouldTakeMoreThanItsShareOfWatchesWalksUnwatched)
{
    source->limit = 3;
    pass();
    EXPECT_EQ(journal->watchCount(), 0U) << "what it took is given back";
    for (int i = 0; i < 2; ++i) {
        reporting->write("w/s/t/new" + std::to_string(i), T);
        const Passes passes = pass();
        EXPECT_EQ(passes.guided, passes.walked);
        EXPECT_EQ(passes.takenOver, 0U);
        EXPECT_EQ(passes.readWhole, std::set<std::string> {}) << "walked unwatched";
        EXPECT_EQ(journal->watchCount(), 0U);
    }
    source->limit = 100;
    pass();
    EXPECT_EQ(journal->watchCount(), 4U) << "with room again, it is watched";
    reporting->write("w/s/t/again", T);
    EXPECT_EQ(pass().takenOver, 3U);
}

TEST_F(JournalPasses, AFolderRemovedFromTheListDropsItsWatchesAtTheNextPass)
{
    folders = {tree.folder("w/s"), tree.folder("w/u")};
    pass();
    EXPECT_EQ(journal->watchCount(), 3U);
    folders = {tree.folder("w/u")};
    pass();
    EXPECT_EQ(journal->watchCount(), 1U);
    journal->forget();
    EXPECT_EQ(journal->watchCount(), 0U);
}

TEST_F(JournalPasses, AClosedOrCancelledPassLeavesTheNextToWalk)
{
    pass();
    reporting->write("w/s/t/new.txt", T);
    const std::atomic<bool> cancel {true};
    EXPECT_TRUE(RunMonitorPass(folders, guidedStore, &cancel, {journal.get(), false}).cancelled);
    // what the cancelled pass took from the journal went with it
    Passes passes = pass();
    EXPECT_EQ(passes.guided, std::vector<Change> {added("w/s/t/new.txt")});
    EXPECT_EQ(passes.takenOver, 0U);

    journal->close();
    reporting->write("w/s/t/after.txt", T);
    passes = pass();
    EXPECT_EQ(passes.guided, std::vector<Change> {added("w/s/t/after.txt")});
    EXPECT_EQ(passes.takenOver, 0U);
    EXPECT_EQ(passes.readWhole, std::set<std::string> {}) << "a closed journal watches nothing";
}

// A file of a guided tree given a second name in a tree that walks at every pass, unwatched, and written under it:
// a walk sees both names change, and so must the guided tree, whose folder did not mark the file.
TEST_F(JournalPasses, ANewNameInAWalkedTreeMakesTheGuidedTreesWalk)
{
#ifdef _WIN32
    GTEST_SKIP() << "a directory search does not tell a file's other names";
#endif
    folders = {tree.folder("w"), tree.folder("outside")};
    source->failWatch(tree.folder("outside"), os::WatchStatus::Unsupported);
    pass();
    pass();
    std::filesystem::create_hard_link(PathOf(tree.path("w/s/b.txt")), PathOf(tree.path("outside/b-again.txt")));
    Passes passes = pass();
    EXPECT_EQ(passes.guided, passes.walked);
    EXPECT_EQ(passes.guided, std::vector<Change> {added("outside/b-again.txt")});

    reporting->setTimeUnreported("outside/b-again.txt", T + 70);
    passes = pass();
    EXPECT_EQ(passes.guided, passes.walked);
    EXPECT_EQ(passes.guided.size(), 2U) << "both names of the file";
}

// A file opened may be written with no report until it is closed (native AIO, a loop device): while it is open,
// every pass examines it, and no longer once it is closed.
TEST_F(JournalPasses, AFileOpenIsExaminedAtEveryPassUntilItIsClosed)
{
    pass();
    pass();
    source->report(tree.folder("w/s"), Kind::Opened, "b.txt");
    reporting->setTimeUnreported("w/s/b.txt", T + 10);
    Passes passes = pass();
    EXPECT_EQ(passes.guided, passes.walked);
    EXPECT_EQ(passes.guided.size(), 1U);
    reporting->setTimeUnreported("w/s/b.txt", T + 20);
    passes = pass();
    EXPECT_EQ(passes.guided, passes.walked);
    EXPECT_EQ(passes.guided.size(), 1U);
    EXPECT_EQ(passes.readWhole, std::set<std::string> {}) << "examined where it is, its folder not read";

    source->report(tree.folder("w/s"), Kind::Closed, "b.txt");
    pass();
    reporting->setTimeUnreported("w/s/b.txt", T + 30);
    EXPECT_TRUE(RunMonitorPass(folders, guidedStore, nullptr, {journal.get(), false}).changes.empty())
        << "closed, it is not examined again";
}

// Which files are open is asked of the system at the first pass, at every walk and when reports of opening were
// lost. A file held open under a name removed since is known by what it is: its other names are examined while it
// is open, though it has one name left.
TEST_F(JournalPasses, WhatIsOpenIsAskedOfTheSystemWhenReportsCannotTell)
{
    const os::ExaminedEntry examined = os::ExamineEntry(tree.path("w/u/d.txt"));
    if (examined.device == 0 && examined.inode == 0)
        GTEST_SKIP() << "this system's listing tells no file's identity";
    source->openForWriting = {{tree.path("elsewhere/removed-name"), {examined.device, examined.inode}}};
    pass();
    EXPECT_EQ(source->openScans(), 1U);
    pass();
    EXPECT_EQ(source->openScans(), 1U) << "the reports of opening are enough";
    reporting->setTimeUnreported("w/u/d.txt", T + 10);
    Passes passes = pass();
    EXPECT_EQ(passes.guided, passes.walked);
    EXPECT_EQ(passes.guided.size(), 1U);

    source->openForWriting.clear();
    source->loseOpenings();
    pass();
    EXPECT_EQ(source->openScans(), 2U);
    reporting->setTimeUnreported("w/u/d.txt", T + 20);
    EXPECT_TRUE(RunMonitorPass(folders, guidedStore, nullptr, {journal.get(), false}).changes.empty())
        << "no longer open, it is not examined";
}

// What no report can ever tell (a write through a shared memory map after the descriptor was closed) is found by
// examining every file again within a cycle, a share at each pass.
TEST(JournalExamination, EveryFileIsExaminedAgainWithinACycle)
{
    TempTree tree;
    for (int i = 0; i < 40; ++i)
        tree.writeFile("w/f" + std::to_string(i), T);
    const std::vector<std::string> folders = {tree.folder("w")};
    SnapshotStore store;
    ChangeJournal journal(std::make_unique<MemoryJournalSource>(true), std::chrono::milliseconds(200));
    RunMonitorPass(folders, store, nullptr, {&journal, false});
    RunMonitorPass(folders, store, nullptr, {&journal, false});
    tree.setTime("w/f7", T + 10);
    tree.setTime("w/f31", T + 10);
    std::vector<Change> seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (seen.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::vector<Change> changes = RunMonitorPass(folders, store, nullptr, {&journal, false}).changes;
        seen.insert(seen.end(), changes.begin(), changes.end());
    }
    std::sort(seen.begin(), seen.end(), [](const Change &a, const Change &b) { return a.path < b.path; });
    EXPECT_EQ(
        seen,
        (std::vector<Change> {{ChangeKind::Modified, tree.path("w/f31")}, {ChangeKind::Modified, tree.path("w/f7")}}));
}

} // namespace
} // namespace tarnwick
