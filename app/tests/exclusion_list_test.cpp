// The exclusion patterns as the window keeps them: their text forms, what is named when a line cannot be
// understood, the dialog's round and the setting "Exclude", and their use by passes and "Add All Subfolders In
// Folder".

#include "harness.h"

#include "app/exclusion_list.h"
#include "app/folder_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarnwick::testing {
namespace {

using app::SettingKey;
using Lines = std::vector<std::string>;

constexpr FileTime kTime = 1700000000;
const std::string kSep(app::kStoredFolderSeparator);

TEST(ExclusionTexts, LinesTextAndStoredForm)
{
    struct Case {
        const char *text;
        Lines lines;
        const char *stored;
    };
    const Case cases[] = {
        {"", {}, ""},
        {"*.tmp", {"*.tmp"}, "*.tmp|234SSDEPERATATORZZ|"},
        // Windows' line ends, blank lines and comments kept as typed, the blank lines at the end dropped
        {"*.tmp\r\n\r\n# editors\r\n*.swp\r\n\r\n",
         {"*.tmp", "", "# editors", "*.swp"},
         "*.tmp|234SSDEPERATATORZZ||234SSDEPERATATORZZ|# editors|234SSDEPERATATORZZ|*.swp|234SSDEPERATATORZZ|"},
        {"\nbuild/\n", {"", "build/"}, "|234SSDEPERATATORZZ|build/|234SSDEPERATATORZZ|"},
        // trailing blanks are the syntax's to judge ("a\ " keeps one), so they stay
        {"a\\ \nb  ", {"a\\ ", "b  "}, "a\\ |234SSDEPERATATORZZ|b  |234SSDEPERATATORZZ|"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(app::PatternLines(c.text), c.lines);
        EXPECT_EQ(app::StoredPatterns(c.lines), c.stored);
        EXPECT_EQ(app::ParseStoredPatterns(c.stored), c.lines);
        EXPECT_EQ(app::PatternLines(app::PatternText(c.lines)), c.lines);
    }
    // as the folder list: text after the last separator is dropped, and no separator gives nothing
    EXPECT_EQ(app::ParseStoredPatterns("*.tmp" + kSep + "junk"), Lines {"*.tmp"});
    EXPECT_EQ(app::ParseStoredPatterns("*.tmp"), Lines {});
}

TEST(ExclusionTexts, TheCommonPatternsAreAddedOnceEach)
{
    const std::string all = ".git/\n~$*\n.~lock.*#\n*.tmp\n*.swp\n*~\nThumbs.db\ndesktop.ini\n.DS_Store";
    EXPECT_EQ(app::WithCommonPatterns(""), all);
    EXPECT_EQ(app::WithCommonPatterns("build/\n*.tmp\n\n"),
              "build/\n*.tmp\n.git/\n~$*\n.~lock.*#\n*.swp\n*~\nThumbs.db\ndesktop.ini\n.DS_Store");
    EXPECT_EQ(app::WithCommonPatterns(all), all);
}

TEST(ExclusionTexts, WhatCannotBeUnderstoodIsNamedByLine)
{
    struct Case {
        Lines lines;
        bool windows;
        const char *problems; // nothing: understood
    };
    const Case cases[] = {
        {{"*.tmp", "", "# a [ comment", "build/", "!keep.tmp"}, false, nullptr},
        {{"*.tmp", "[a-", "ok", "//x"},
         false,
         "Line 2: a [ is never closed by a ]\nLine 4: two slashes in a row name a folder without a name"},
        {{"build\\"}, false, "Line 1: ends with a backslash that escapes nothing (\\\\ is a backslash)"},
        // a Windows user's folder separator is named as such
        {{"*.tmp", "build\\"},
         true,
         "Line 2: ends with \\, which would escape the character after it; on Windows too, folders are separated by "
         "/ (build/)"},
        {{"src\\build"},
         true,
         "Line 1: \\b escapes b, which needs no escape; on Windows too, folders are separated by / (src/build)"},
        {{"src\\build"}, false, nullptr},
        {{"\\#notes", "a\\*b", "x\\\\y", "# C:\\Users", "\\!x"}, true, nullptr},
        {{"a" + kSep + "b"}, false, "Line 1: holds |234SSDEPERATATORZZ|, which separates the stored patterns"},
        {{"ok", "a|234SSDEPERATATORZZ"},
         false,
         "Line 2: ends with the beginning of |234SSDEPERATATORZZ|, which separates the stored patterns"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines.front());
        const std::optional<std::string> problems = app::PatternProblems(c.lines, c.windows);
        if (c.problems == nullptr)
            EXPECT_EQ(problems, std::nullopt);
        else
            EXPECT_EQ(problems.value_or("<understood>"), c.problems);
    }
}

class ExclusionListTest : public ::testing::Test
{
protected:
    app::Application &app() { return harness.app(); }
    // "Monitor Folder Now (Test)" to its end: the rows it showed.
    std::vector<Change> runByHand()
    {
        harness.view.history.clear();
        app().PushButton6_Click();
        harness.queuedWorker.completeAll();
        return harness.view.historyRows();
    }

    Harness harness;
};

// Open, an edit that cannot be understood (named, nothing saved, the dialog still open), the edit mended and
// saved; the next pass leaves the files out, and the next start reads the patterns back.
TEST_F(ExclusionListTest, TheDialogsRoundAndTheNextStart)
{
    harness.tree.writeFile("w/a.txt", kTime);
    harness.tree.writeFile("w/b.tmp", kTime);
    harness.store(SettingKey::Folders, harness.tree.folder("w") + kSep);
    harness.start();
    EXPECT_EQ(app().exclusions().patterns(), nullptr) << "no setting: nothing is excluded";
    EXPECT_TRUE(runByHand().empty());

    harness.prompts.exclusionEdits = {"*.tmp\n[oops\n# editors", "*.tmp\n\n# editors\n\n"};
    harness.settings.writes.clear();
    app().editExclusions();
    EXPECT_EQ(harness.prompts.exclusionTexts, Lines {""});
    ASSERT_EQ(harness.prompts.exclusionProblems.size(), 1U);
    EXPECT_EQ(harness.prompts.exclusionProblems[0],
              "These lines cannot be understood; nothing is saved until they are mended:\n"
              "Line 2: a [ is never closed by a ]");
    EXPECT_EQ(harness.stored(SettingKey::Exclude), "*.tmp" + kSep + kSep + "# editors" + kSep);
    EXPECT_EQ(harness.settings.writes, Lines {"Exclude"}) << "written once, when the dialog was confirmed";

    harness.tree.writeFile("w/c.tmp", kTime);
    harness.tree.setTime("w/b.tmp", kTime + 60);
    harness.tree.writeFile("w/d.txt", kTime);
    EXPECT_EQ(runByHand(), (std::vector<Change> {{ChangeKind::Added, harness.tree.path("w/d.txt")}}));

    Harness next;
    next.settings.values = harness.settings.values;
    next.start();
    EXPECT_EQ(next.app().exclusions().lines(), (Lines {"*.tmp", "", "# editors"}));
    ASSERT_NE(next.app().exclusions().patterns(), nullptr);
    EXPECT_TRUE(next.app().exclusions().patterns()->excluded("", "x.tmp", false));
    next.app().editExclusions();
    EXPECT_EQ(next.prompts.exclusionTexts, Lines {"*.tmp\n\n# editors"});
    EXPECT_TRUE(next.prompts.messages.empty());
}

TEST_F(ExclusionListTest, CancellingChangesNothing)
{
    harness.store(SettingKey::Exclude, "*.tmp" + kSep);
    harness.start();
    const auto patterns = app().exclusions().patterns();
    harness.settings.writes.clear();
    harness.prompts.exclusionEdits = {"[still wrong"}; // then cancelled
    app().editExclusions();
    EXPECT_EQ(harness.prompts.exclusionTexts, Lines {"*.tmp"});
    EXPECT_EQ(app().exclusions().patterns(), patterns);
    EXPECT_TRUE(harness.settings.writes.empty());
}

// A setting edited by hand that cannot be understood is told at start-up, excludes nothing and is not written
// over: the dialog shows it as it is, to be mended.
TEST_F(ExclusionListTest, AStoredLineThatCannotBeUnderstoodIsToldAtStartUp)
{
    harness.store(SettingKey::Exclude, "*.tmp" + kSep + "[a-" + kSep);
    harness.start();
    ASSERT_EQ(harness.prompts.messages.size(), 1U);
    EXPECT_EQ(harness.prompts.messages[0],
              "The exclusion patterns in the settings cannot be understood, so nothing is excluded until they are "
              "mended (\"Exclusions...\" in the folder list's menu):\n\nLine 2: a [ is never closed by a ]");
    EXPECT_EQ(app().exclusions().patterns(), nullptr);
    EXPECT_EQ(harness.stored(SettingKey::Exclude), "*.tmp" + kSep + "[a-" + kSep);
    app().editExclusions();
    EXPECT_EQ(harness.prompts.exclusionTexts, Lines {"*.tmp\n[a-"});
}

TEST_F(ExclusionListTest, ASettingThatCannotBeWrittenIsReportedAndThePatternsApply)
{
    harness.start();
    harness.settings.failWrites = true;
    harness.prompts.exclusionEdits = {"*.tmp"};
    app().editExclusions();
    ASSERT_EQ(harness.prompts.errors.size(), 1U);
    EXPECT_NE(harness.prompts.errors[0].find("the settings file is read-only"), std::string::npos);
    EXPECT_NE(harness.prompts.errors[0].find("editExclusions"), std::string::npos);
    ASSERT_NE(app().exclusions().patterns(), nullptr);
}

// "Add All Subfolders In Folder" lists no excluded folder, with patterns anchored to the outermost listed folder.
TEST_F(ExclusionListTest, AddAllSubfoldersListsNoExcludedFolder)
{
    for (const char *folder : {"w/src/node_modules/pkg", "w/src/lib", "w/src/gen", "w/.git/objects"})
        harness.tree.makeFolder(folder);
    harness.store(SettingKey::Folders, harness.tree.folder("w") + kSep);
    harness.store(SettingKey::Exclude, "node_modules/" + kSep + "/src/gen/" + kSep + ".git/" + kSep);
    harness.start();
    harness.prompts.folders = {harness.tree.path("w/src")};
    app().PushButton4_Click();
    harness.queuedWorker.completeAll();
    Lines added(harness.view.folderRows.begin() + 1, harness.view.folderRows.end());
    std::sort(added.begin() + 1, added.end());
    EXPECT_EQ(added, (Lines {harness.tree.folder("w/src"), harness.tree.folder("w/src/lib")}));
}

} // namespace
} // namespace tarnwick::testing
