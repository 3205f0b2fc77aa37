// Reports of what the exclusions leave out are dropped as they come: where one watch covers a whole tree, a busy
// excluded folder would otherwise fill the findings until every tree walks.

#include "core/journal/change_journal.h"
#include "core/journal/report_intake.h"
#include "core/pass/monitor_pass.h"
#include "core/tests/support/memory_journal_source.h"
#include "core/tests/support/patterns.h"
#include "core/tests/support/reporting_tree.h"
#include "core/tests/support/temp_tree.h"
#include "core/text/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tarnwick {
namespace {

using Kind = os::JournalEvent::Kind;

// '/' in the texts below stands for the platform's separator.
std::string Native(std::string text)
{
    std::replace(text.begin(), text.end(), '/', kSeparator);
    return text;
}

struct Case {
    const char *watched; // the watched directory below the top ("" for the top)
    Kind kind;
    const char *name; // as its watch reports it
    bool dropped;
};

class ReportIntakeTest : public ::testing::Test
{
protected:
    // Whether the report leaves anything in the findings.
    bool kept(const Case &c)
    {
        const std::string directory = top + Native(c.watched);
        watches.attach(directory, static_cast<int>(directory.size()));
        intake.take({c.kind, static_cast<int>(directory.size()), Native(c.name)});
        return !changed.take().empty();
    }

    const std::string top = Native("/home/user/w/");
    testing::MemoryJournalSource source {false};
    WatchTable watches {source};
    ChangedDirectories changed;
    TreeRoots roots;
    OpenFiles open;
    SyncMarkers markers;
    ReportIntake intake {watches, changed, roots, open, markers};
};

TEST_F(ReportIntakeTest, ReportsOfWhatIsLeftOutAreDropped)
{
    const Case cases[] = {
        // in an excluded folder, at any depth and whatever the report
        {"", Kind::Entry, "node_modules/pkg/index.js", true},
        {"", Kind::EntryWritten, "src/node_modules/a/b.js", true},
        {"", Kind::DirectoryArrived, "node_modules/pkg", true},
        {"src/", Kind::Entry, "node_modules/x", true},
        {"", Kind::Entry, "dist/app.js", true},
        // excluded whether it is a file or a folder
        {"", Kind::EntryWritten, "src/report.tmp", true},
        {"src/", Kind::Entry, "~$report.docx", true},
        // the folder's own entry may be a file of that name: its directory is read
        {"", Kind::Entry, "node_modules", false},
        {"src/", Kind::DirectoryArrived, "build", false},
        // an anchored pattern holds at the top only
        {"", Kind::Entry, "src/dist/app.js", false},
        {"", Kind::Entry, "src/report.txt", false},
        {"src/", Kind::EntryWritten, "report.txt", false},
        {"", Kind::Self, "", false},
    };
    intake.setExclusions(Exclusions(testing::Patterns({"node_modules/", "*.tmp", "~$*", "build/", "/dist"}), {top}));
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.watched) + " " + c.name);
        EXPECT_EQ(kept(c), !c.dropped);
    }
    // with no patterns, as after a pass without any, every report counts
    intake.setExclusions({});
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.watched) + " " + c.name);
        EXPECT_TRUE(kept(c));
    }
}

// A tree the exclusions' tops do not hold is not theirs to judge.
TEST_F(ReportIntakeTest, ReportsOfATreeNoListedFolderHoldsAreKept)
{
    intake.setExclusions(Exclusions(testing::Patterns({"*.tmp"}), {Native("/elsewhere/")}));
    EXPECT_TRUE(kept({"", Kind::Entry, "a.tmp", false}));
}

// The pass hands its exclusions to the journal: with one watch a tree, reports below an excluded folder find
// nothing to do at the next pass, and a report elsewhere still does.
TEST(ExcludedReports, ThePassTellsTheJournalWhatItLeftOut)
{
    testing::TempTree tree;
    tree.writeFile("w/src/a.txt", 1700000000);
    tree.writeFile("w/node_modules/pkg/index.js", 1700000000);
    auto owned = std::make_unique<testing::MemoryJournalSource>(false);
    testing::ReportingTree reporting(tree, *owned);
    ChangeJournal journal(std::move(owned));
    const std::vector<std::string> listed = ListedFolders({tree.folder("w")});
    SnapshotStore store;
    RunMonitorPass(listed, store, nullptr, {&journal, false, nullptr, testing::Patterns({"node_modules/"})});

    reporting.write("w/node_modules/pkg/index.js", 1700000100);
    reporting.write("w/node_modules/pkg/lib/more.js", 1700000100);
    EXPECT_TRUE(journal.beginPass(0, listed, false).findings.empty());
    reporting.write("w/src/a.txt", 1700000100);
    EXPECT_FALSE(journal.beginPass(0, listed, false).findings.empty());
}

} // namespace
} // namespace tarnwick
