// The pass with exclusion patterns: what they leave out is neither read, watched, recorded nor reported, and a
// change of them reports only what really changed.

#include "core/journal/change_journal.h"
#include "core/pass/monitor_pass.h"
#include "core/tests/support/patterns.h"
#include "core/tests/support/print_change.h"
#include "core/tests/support/temp_tree.h"
#include "core/tests/support/unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#ifndef _WIN32
#include <sys/stat.h>
#endif
#ifdef __linux__
#include "core/tests/support/directory_openings.h"

#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace tarnwick {
namespace {

using testing::Patterns;
using testing::TempTree;

constexpr FileTime T = 1700000000;

class ExcludingPass : public ::testing::Test
{
protected:
    PassResult pass(const std::vector<std::string> &folders, const std::vector<std::string> &lines)
    {
        return RunMonitorPass(folders, store, nullptr, {nullptr, false, nullptr, Patterns(lines)});
    }
    Change added(const std::string &relative) const { return {ChangeKind::Added, tree.path(relative)}; }
    Change removed(const std::string &relative) const { return {ChangeKind::Removed, tree.path(relative)}; }
    Change modified(const std::string &relative) const { return {ChangeKind::Modified, tree.path(relative)}; }
    // Whether the store holds the file, or the folder (given with a trailing "/").
    bool recorded(const std::string &relative) const
    {
        const Snapshot &snapshot = store.snapshot();
        if (relative.ends_with("/"))
            return snapshot.find(tree.folder(relative.substr(0, relative.size() - 1))) != Snapshot::kNone;
        const std::string path = tree.path(relative);
        const std::string folder = path.substr(0, path.rfind(kSeparator) + 1);
        const std::uint32_t d = snapshot.find(folder);
        if (d == Snapshot::kNone)
            return false;
        for (std::uint32_t file = snapshot.firstFile(d); file < snapshot.fileEnd(d); ++file)
            if (snapshot.fileName(file) == path.substr(folder.size()))
                return true;
        return false;
    }

    TempTree tree;
    SnapshotStore store;
};

const std::vector<std::string> kNoise = {"*.tmp", "node_modules/", "/build/", "!keep.tmp"};

TEST_F(ExcludingPass, WhatIsExcludedIsNeverRecordedNorReported)
{
    tree.writeFile("w/a.txt", T);
    tree.writeFile("w/x.tmp", T);
    tree.writeFile("w/keep.tmp", T);
    tree.writeFile("w/node_modules/m/p.js", T);
    tree.writeFile("w/s/node_modules/q.js", T);
    tree.writeFile("w/build/out.o", T);
    tree.writeFile("w/s/build/kept.o", T); // anchored: only the top's build is excluded
    const std::vector<std::string> folders = {tree.folder("w")};
    EXPECT_TRUE(pass(folders, kNoise).changes.empty());
    for (const char *kept : {"w/a.txt", "w/keep.tmp", "w/s/build/kept.o"})
        EXPECT_TRUE(recorded(kept)) << kept;
    for (const char *left : {"w/x.tmp", "w/node_modules/", "w/s/node_modules/", "w/build/"})
        EXPECT_FALSE(recorded(left)) << left;

    tree.writeFile("w/y.tmp", T);
    tree.setTime("w/x.tmp", T + 60);
    tree.writeFile("w/node_modules/new.js", T);
    tree.remove("w/node_modules/m");
    tree.writeFile("w/s/node_modules/deeper/r.js", T);
    tree.writeFile("w/build/more.o", T);
    tree.writeFile("w/s/b.txt", T);
    tree.writeFile("w/s/build/new.o", T);
    tree.setTime("w/keep.tmp", T + 60);
    EXPECT_EQ(pass(folders, kNoise).changes,
              (std::vector<Change> {added("w/s/b.txt"), added("w/s/build/new.o"), modified("w/keep.tmp")}));

    tree.remove("w/x.tmp");
    tree.remove("w/node_modules");
    EXPECT_TRUE(pass(folders, kNoise).changes.empty());
}

// One change of the patterns between two passes, with real changes made meanwhile: only those are reported, and
// the pass after it reports whatever changes next among what it now holds. Rows: '+', '-' or '*' and the file.
using Rows = std::vector<std::pair<char, const char *>>;

struct PatternChange {
    const char *name;
    std::vector<std::string> before;
    std::vector<std::string> after;
    Rows rows;
    Rows next;
};

class PatternChanges : public ExcludingPass, public ::testing::WithParamInterface<PatternChange>
{
protected:
    // Sorted: the order of one directory's files is the file system's.
    std::vector<Change> expected(const Rows &rows) const
    {
        std::vector<Change> changes;
        for (const auto &[kind, file] : rows)
            changes.push_back(kind == '+' ? added(file) : kind == '-' ? removed(file) : modified(file));
        return sorted(changes);
    }
    static std::vector<Change> sorted(std::vector<Change> changes)
    {
        std::sort(changes.begin(), changes.end(),
                  [](const Change &a, const Change &b) { return std::tie(a.kind, a.path) < std::tie(b.kind, b.path); });
        return changes;
    }
};

TEST_P(PatternChanges, ReportOnlyRealChanges)
{
    const PatternChange &change = GetParam();
    tree.writeFile("w/a.txt", T);
    tree.writeFile("w/a.log", T);
    tree.writeFile("w/keep.log", T);
    tree.writeFile("w/build/out.o", T);
    tree.writeFile("w/build/deep/more.o", T);
    tree.writeFile("w/s/b.log", T);
    const std::vector<std::string> folders = {tree.folder("w")};
    EXPECT_TRUE(pass(folders, change.before).changes.empty());

    tree.writeFile("w/new.txt", T);
    tree.setTime("w/a.txt", T + 60);
    tree.setTime("w/s/b.log", T + 60);
    tree.writeFile("w/build/new.o", T);
    tree.remove("w/build/deep/more.o");
    EXPECT_EQ(sorted(pass(folders, change.after).changes), expected(change.rows));

    tree.setTime("w/a.txt", T + 120);
    tree.setTime("w/a.log", T + 120);
    tree.setTime("w/build/out.o", T + 120);
    tree.writeFile("w/s/c.log", T);
    EXPECT_EQ(sorted(pass(folders, change.after).changes), expected(change.next)) << "the pass after";
}

// In every case new.txt was added, a.txt and s/b.log written, build/new.o added and build/deep/more.o removed; then
// a.txt, a.log and build/out.o written and s/c.log added.
INSTANTIATE_TEST_SUITE_P(
    , PatternChanges,
    ::testing::Values(
        PatternChange {"FilesExcluded",
                       {},
                       {"*.log", "!keep.log"},
                       {{'+', "w/new.txt"}, {'+', "w/build/new.o"}, {'-', "w/build/deep/more.o"}, {'*', "w/a.txt"}},
                       {{'*', "w/a.txt"}, {'*', "w/build/out.o"}}},
        PatternChange {"FilesIncludedAgain",
                       {"*.log"},
                       {},
                       {{'+', "w/new.txt"}, {'+', "w/build/new.o"}, {'-', "w/build/deep/more.o"}, {'*', "w/a.txt"}},
                       {{'+', "w/s/c.log"}, {'*', "w/a.txt"}, {'*', "w/a.log"}, {'*', "w/build/out.o"}}},
        PatternChange {"AFileIncludedAgainByANegation",
                       {"*.log"},
                       {"*.log", "!a.log"},
                       {{'+', "w/new.txt"}, {'+', "w/build/new.o"}, {'-', "w/build/deep/more.o"}, {'*', "w/a.txt"}},
                       {{'*', "w/a.txt"}, {'*', "w/a.log"}, {'*', "w/build/out.o"}}},
        PatternChange {"AFolderExcluded",
                       {},
                       {"build/"},
                       {{'+', "w/new.txt"}, {'*', "w/a.txt"}, {'*', "w/s/b.log"}},
                       {{'+', "w/s/c.log"}, {'*', "w/a.txt"}, {'*', "w/a.log"}}},
        PatternChange {"AFolderIncludedAgain",
                       {"/build"},
                       {"*.bak"},
                       {{'+', "w/new.txt"}, {'*', "w/a.txt"}, {'*', "w/s/b.log"}},
                       {{'+', "w/s/c.log"}, {'*', "w/a.txt"}, {'*', "w/a.log"}, {'*', "w/build/out.o"}}},
        PatternChange {
            "EverythingTheOtherWayRound", {"*", "!*.log", "!*/"}, {"*.log", "build/"}, {}, {{'*', "w/a.txt"}}}),
    [](const ::testing::TestParamInfo<PatternChange> &info) { return std::string(info.param.name); });

// An anchored pattern is relative to the outermost listed folder that holds the path, however the path is reached:
// listing a folder's subfolders too changes nothing, and a listed folder the patterns leave out of a listed
// folder above it is not inspected.
TEST_F(ExcludingPass, ListingSubfoldersTooChangesNothing)
{
    tree.writeFile("w/a.txt", T);
    tree.writeFile("w/s/t/b.txt", T);
    tree.writeFile("w/s/u/c.txt", T);
    tree.writeFile("w/t/d.txt", T);
    tree.writeFile("w/node_modules/e.js", T);
    const std::vector<std::string> lines = {"/s/t/", "node_modules/"};
    const std::vector<std::string> all = {tree.folder("w"),   tree.folder("w/s/u"),          tree.folder("w/s"),
                                          tree.folder("w/t"), tree.folder("w/node_modules"), tree.folder("w/s/t")};
    pass(all, lines);
    for (const char *left : {"w/s/t/", "w/node_modules/"})
        EXPECT_FALSE(recorded(left)) << left;
    EXPECT_TRUE(recorded("w/t/d.txt"));
    EXPECT_TRUE(recorded("w/s/u/c.txt"));

    tree.writeFile("w/s/t/new.txt", T);
    tree.writeFile("w/node_modules/new.js", T);
    tree.writeFile("w/t/new.txt", T);
    EXPECT_EQ(pass(all, lines).changes, std::vector<Change> {added("w/t/new.txt")});

    // the subfolder alone is a tree of its own: the pattern anchored to w does not reach into it
    EXPECT_TRUE(pass({tree.folder("w/s")}, lines).changes.empty());
    EXPECT_TRUE(recorded("w/s/t/new.txt"));
}

#ifndef _WIN32
// A listed folder below one whose names cannot be read is walked as a tree of its own; the patterns stay anchored
// to the outermost listed folder.
TEST_F(ExcludingPass, PatternsStayAnchoredToTheOutermostFolderWhenTheWayDownIsCut)
{
    const std::string message = testing::RunUnprivileged(tree.path(""), [] {
        TempTree own;
        own.writeFile("w/locked/listed/x/a.txt", T);
        own.writeFile("w/locked/listed/y/b.txt", T);
        ::chmod(own.path("w/locked").c_str(), 0111);
        SnapshotStore store;
        const std::vector<std::string> folders = {own.folder("w"), own.folder("w/locked/listed")};
        const PassOptions options {nullptr, false, nullptr, Patterns({"/locked/listed/x/"})};
        RunMonitorPass(folders, store, nullptr, options);
        own.writeFile("w/locked/listed/x/new.txt", T);
        own.writeFile("w/locked/listed/y/new.txt", T);
        const PassResult result = RunMonitorPass(folders, store, nullptr, options);
        ::chmod(own.path("w/locked").c_str(), 0755);
        if (result.changes != std::vector<Change> {{ChangeKind::Added, own.path("w/locked/listed/y/new.txt")}})
            return std::to_string(result.changes.size()) + " changes instead of the one outside x";
        return std::string();
    });
    EXPECT_EQ(message, "");
}

// An excluded folder is never opened, nor an excluded file examined: a folder that cannot be read, or a folder
// whose entries cannot be examined that holds only excluded files, is no trouble.
TEST_F(ExcludingPass, WhatCannotBeReadIsNoTroubleWhenItIsExcluded)
{
    const std::string message = testing::RunUnprivileged(tree.path(""), [] {
        TempTree own;
        own.writeFile("w/a.txt", T);
        own.writeFile("w/.snapshot/b.txt", T);
        own.writeFile("w/unsearchable/x.tmp", T);
        own.writeFile("w/unsearchable/y.tmp", T);
        ::chmod(own.path("w/.snapshot").c_str(), 0);
        ::chmod(own.path("w/unsearchable").c_str(), 0444);
        SnapshotStore store;
        const PassOptions options {nullptr, false, nullptr, Patterns({".snapshot/", "*.tmp"})};
        const PassResult result = RunMonitorPass({own.folder("w")}, store, nullptr, options);
        ::chmod(own.path("w/.snapshot").c_str(), 0755);
        ::chmod(own.path("w/unsearchable").c_str(), 0755);
        const Snapshot &snapshot = store.snapshot();
        const std::uint32_t unsearchable = snapshot.find(own.folder("w/unsearchable"));
        std::string problems;
        if (!result.failures.empty() || snapshot.find(own.folder("w/.snapshot")) != Snapshot::kNone)
            problems += "the unreadable excluded folder was kept; ";
        if (unsearchable == Snapshot::kNone || snapshot.state(unsearchable) != DirectoryState::Recorded ||
            snapshot.fileEnd(unsearchable) != snapshot.firstFile(unsearchable))
            problems += "the folder of excluded files was not read as it is; ";
        return problems;
    });
    EXPECT_EQ(message, "");
}

// After the patterns changed, a folder that cannot be read keeps what it held, but what is excluded now; and a
// folder included again that cannot be read yet is recorded silently once it can be.
TEST_F(ExcludingPass, AfterAChangeOfThePatternsUnreadableFoldersInventNothing)
{
    const std::string message = testing::RunUnprivileged(tree.path(""), [] {
        TempTree own;
        std::string problems;
        const auto expect = [&](const PassResult &result, const std::vector<Change> &expected, const char *what) {
            if (result.changes != expected)
                problems += std::string(what) + ": " + std::to_string(result.changes.size()) + " changes; ";
        };
        own.writeFile("w/locked/a.log", T);
        own.writeFile("w/locked/b.txt", T);
        own.writeFile("w/cache/c.txt", T);
        own.writeFile("w/cache/deeper/d.txt", T);
        SnapshotStore store;
        const std::vector<std::string> folders = {own.folder("w")};
        const auto pass = [&](const std::vector<std::string> &lines) {
            return RunMonitorPass(folders, store, nullptr, {nullptr, false, nullptr, Patterns(lines)});
        };
        pass({"cache/"});

        ::chmod(own.path("w/locked").c_str(), 0);
        ::chmod(own.path("w/cache").c_str(), 0);
        expect(pass({"*.log"}), {}, "locked while the patterns changed");
        ::chmod(own.path("w/locked").c_str(), 0755);
        expect(pass({"*.log"}), {}, "the locked folder opened");
        ::chmod(own.path("w/cache").c_str(), 0755);
        expect(pass({"*.log"}), {}, "the folder included again opened");
        own.writeFile("w/cache/deeper/new.txt", T);
        expect(pass({"*.log"}), {{ChangeKind::Added, own.path("w/cache/deeper/new.txt")}}, "a later change");
        return problems;
    });
    EXPECT_EQ(message, "");
}
#endif

#ifdef __linux__
// With the change journal over inotify: an excluded folder is neither opened nor watched, at the first pass, at a
// pass guided by reports, and after the patterns changed; what it held before it was excluded is let go.
TEST_F(ExcludingPass, AnExcludedFolderIsNeitherOpenedNorWatched)
{
    tree.writeFile("w/a.txt", T);
    tree.writeFile("w/s/b.txt", T);
    tree.writeFile("w/s/node_modules/m/c.js", T);
    tree.writeFile("w/node_modules/d.js", T);
    testing::DirectoryOpenings openings;
    for (const char *folder : {"w", "w/s", "w/s/node_modules", "w/s/node_modules/m", "w/node_modules"})
        openings.watch(tree.path(folder), folder);
    ChangeJournal journal(os::SystemJournalSource());
    const std::vector<std::string> folders = {tree.folder("w")};
    const auto guided = [&](const std::vector<std::string> &lines) {
        return RunMonitorPass(folders, store, nullptr, {&journal, false, nullptr, Patterns(lines)});
    };

    guided({});
    EXPECT_EQ(journal.watchCount(), 5U);
    openings.opened();
    EXPECT_TRUE(guided({"node_modules/"}).changes.empty());
    EXPECT_EQ(openings.opened(), (std::set<std::string> {"w", "w/s"})) << "other patterns: the pass walks";
    EXPECT_EQ(journal.watchCount(), 2U) << "the excluded folders' watches are let go";

    tree.writeFile("w/node_modules/e.js", T);
    tree.writeFile("w/s/node_modules/m/f.js", T);
    tree.writeFile("w/s/g.txt", T);
    EXPECT_EQ(guided({"node_modules/"}).changes, std::vector<Change> {added("w/s/g.txt")});
    EXPECT_EQ(openings.opened(), std::set<std::string> {"w/s"});
    EXPECT_EQ(journal.watchCount(), 2U);

    tree.writeFile("w/s/node_modules/new/h.js", T);
    EXPECT_TRUE(guided({"node_modules/"}).changes.empty());
    EXPECT_EQ(openings.opened(), std::set<std::string> {}) << "a folder made in an excluded one makes no read";

    tree.writeFile("w/s/x.swp", T);
    EXPECT_TRUE(guided({"node_modules/", "*.swp"}).changes.empty());
    openings.opened();
    tree.writeFile("w/s/x.swp", "written again");
    EXPECT_TRUE(guided({"node_modules/", "*.swp"}).changes.empty());
    EXPECT_EQ(openings.opened(), std::set<std::string> {}) << "an excluded file written makes no read";
}
#endif

} // namespace
} // namespace tarnwick
