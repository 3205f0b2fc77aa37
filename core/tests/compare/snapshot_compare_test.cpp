// The comparison over hand-built snapshots.

#include "core/compare/snapshot_compare.h"
#include "core/tests/support/print_change.h"
#include "core/tests/support/snapshot_builder.h"

#include <gtest/gtest.h>

#include <random>

namespace tarnwick {
namespace {

using testing::BuildSnapshot;
using testing::Folder;
using testing::P;

// Builds the expected Change of one kind from a path literal; removed and modified below follow
// the same pattern.
Change added(const char *path)
{
    return {ChangeKind::Added, P(path)};
}
Change removed(const char *path)
{
    return {ChangeKind::Removed, P(path)};
}
Change modified(const char *path)
{
    return {ChangeKind::Modified, P(path)};
}

// Each listed folder is compared against its own tree. The expected lists show the four changes in
// a different order depending on which folder is listed first.
TEST(CompareSnapshots, EachListedFolderSeesItsOwnTree)
{
    // /w/s/ was missing at the previous pass: its snapshot was kept apart from /w/'s tree
    const Snapshot previous = BuildSnapshot({{"/w/", {{"a", 1}}, {}}, {"/w/s/", {{"x", 1}, {"y", 1}}, {}}});
    // Now s sits inside /w/'s tree: x is rewritten (1 to 2), y is gone and z is new.
    const Snapshot current = BuildSnapshot({{"/w/", {{"a", 1}}, {{"s", {{"x", 2}, {"z", 1}}, {}}}}});
    // /w/ sees s as new, /w/s/ compares it with what it recorded; each change once
    EXPECT_EQ(CompareSnapshots(previous, current, {P("/w/s/"), P("/w/")}),
              (std::vector<Change> {added("/w/s/z"), removed("/w/s/y"), modified("/w/s/x"), added("/w/s/x")}));
    // Listing /w/ first gives the same four changes, but its additions come first and /w/s/'s own
    // comparison follows.
    EXPECT_EQ(CompareSnapshots(previous, current, {P("/w/"), P("/w/s/")}),
              (std::vector<Change> {added("/w/s/x"), added("/w/s/z"), removed("/w/s/y"), modified("/w/s/x")}));
}

// Folders that were Unknown at the previous pass, and are read now, report nothing, and neither
// does anything below them. The exception is a folder flagged kAppearedNew, which reports its
// files as added. A folder that is absent from the previous snapshot also reports its files as
// added.
TEST(CompareSnapshots, FoldersReadForTheFirstTimeAreSilentUnlessTheyAreNew)
{
    const Snapshot previous = BuildSnapshot({{"/w/",
                                              {},
                                              {{"known", {}, {}, DirectoryState::Unknown},
                                               {"appeared", {}, {}, DirectoryState::Unknown, Snapshot::kAppearedNew},
                                               {"kept", {{"k", 1}}, {}}}}});
    const Snapshot current = BuildSnapshot({{"/w/",
                                             {},
                                             {{"known", {{"a", 1}}, {{"below", {{"b", 1}}, {}}}},
                                              {"appeared", {{"c", 1}}, {{"below", {{"d", 1}}, {}}}},
                                              {"kept", {{"k", 1}}, {}, DirectoryState::Recorded, Snapshot::kCarried},
                                              {"fresh", {{"e", 1}}, {}}}}});
    // The expected order is /w/'s subfolders first, then one level deeper: appeared/below/d comes
    // after fresh/e.
    EXPECT_EQ(CompareSnapshots(previous, current, {P("/w/")}),
              (std::vector<Change> {added("/w/appeared/c"), added("/w/fresh/e"), added("/w/appeared/below/d")}));
    // Against an empty previous snapshot, /w/ was never recorded, so its whole tree stays silent.
    EXPECT_TRUE(CompareSnapshots(Snapshot {}, current, {P("/w/")}).empty()) << "a folder never recorded";
}

// What the nested scans of one snapshot per folder give: additions in new order, removals in previous order,
// modifications in new order.
std::vector<Change> nestedChanges(const Snapshot &previous, const Snapshot &current)
{
    // Every file becomes its full path (directory path plus name) with its time, taken directory
    // by directory in snapshot order.
    auto flatten = [](const Snapshot &snapshot) {
        std::vector<std::pair<std::string, FileTime>> files;
        for (std::uint32_t d = 0; d < snapshot.directoryCount(); ++d)
            for (std::uint32_t i = snapshot.firstFile(d); i < snapshot.fileEnd(d); ++i)
                files.emplace_back(snapshot.path(d) + std::string(snapshot.fileName(i)), snapshot.fileTime(i));
        return files;
    };
    const auto before = flatten(previous);
    const auto now = flatten(current);
    auto find = [](const auto &list, const std::string &path) {
        return std::find_if(list.begin(), list.end(), [&](const auto &entry) { return entry.first == path; });
    };
    std::vector<Change> changes;
    // Additions are the current files with no path in the previous snapshot, in current order.
    for (const auto &[path, time] : now)
        if (find(before, path) == before.end())
            changes.push_back({ChangeKind::Added, path});
    // Removals are the previous files with no path now, in previous order.
    for (const auto &[path, time] : before)
        if (find(now, path) == now.end())
            changes.push_back({ChangeKind::Removed, path});
    // A file counts as modified only when its date is later than before; an unchanged or earlier
    // time gives nothing.
    for (const auto &[path, time] : now) {
        const auto old = find(before, path);
        if (old != before.end() && FileTimeToDate(time) > FileTimeToDate(old->second))
            changes.push_back({ChangeKind::Modified, path});
    }
    return changes;
}

// Each directory's files matched side by side while the names agree, the rest through an index: the same
// result as the nested scans, whatever the order in which a directory lists its files.
TEST(CompareSnapshots, AgreesWithNestedScansOnRandomSnapshots)
{
    // The fixed seed makes every round repeat from run to run.
    std::mt19937 random(7);
    // The names include "x" and "X", which differ only in case, and one name longer than eight
    // characters.
    const std::vector<std::string> names = {"x", "y", "z", "X", "a-name-longer-than-eight.txt", "b", "c", "d"};
    auto randomFolder = [&](const std::string &name, int depth, auto &self) -> Folder {
        Folder folder {name, {}, {}};
        std::vector<std::string> files = names;
        // Half the folders list their files shuffled, so the order of the two snapshots often
        // disagrees.
        if (random() % 2 == 0)
            std::shuffle(files.begin(), files.end(), random);
        for (const std::string &file : files)
            if (random() % 3 != 0)
                folder.files.emplace_back(file, 1000 + static_cast<FileTime>(random() % 3));
        // Folders at depth 0 and 1 may get children a and b, each kept with probability 3/4, so
        // trees are at most three levels deep.
        if (depth < 2)
            for (const char *child : {"a", "b"})
                if (random() % 4 != 0)
                    folder.children.push_back(self(child, depth + 1, self));
        return folder;
    };
    for (int round = 0; round < 500; ++round) {
        const Snapshot previous = BuildSnapshot({randomFolder("/w/", 0, randomFolder)});
        const Snapshot current = BuildSnapshot({randomFolder("/w/", 0, randomFolder)});
        ASSERT_EQ(CompareSnapshots(previous, current, {P("/w/")}), nestedChanges(previous, current))
            << "round " << round;
        // A snapshot compared with itself must give no change.
        ASSERT_TRUE(CompareSnapshots(current, current, {P("/w/")}).empty());
    }
}

} // namespace
} // namespace tarnwick
