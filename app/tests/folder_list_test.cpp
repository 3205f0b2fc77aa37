/*
 * Tests how folder paths are normalised, turned into list rows and written to and read from the
 * stored settings text, then drives the folder-list buttons of a started Application through the
 * Harness fakes. The free-function tests run tables through NormalisePath, ListedPathFromPicker,
 * ListedPathFromEntry, StoredFolderList and ParseStoredFolderList. The fixture tests seed the
 * settings store before start() and press buttons whose picker answers come from prompts.folders
 * in order. They then check three things together: the view's rows, folderList().rows() and the
 * stored Folders setting. Subfolder enumeration runs on the QueuedWorker, so its rows appear only
 * after completeAll().
 */
#include "harness.h"

#include "app/folder_list.h"
#include "app/procedure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tarnwick::testing {
namespace {

using app::SettingKey;
using Rows = std::vector<std::string>;

// A std::string copy lets the tables below join the separator to literals and rows with +.
const std::string kStoredSeparator(app::kStoredFolderSeparator);

// Table texts are written with "\" and turned into the form of the separator under test.
std::string withSeparator(std::string text, char separator)
{
    // Each backslash is replaced in place; with '\\' as the separator the text comes back
    // unchanged, so one table serves both separators.
    for (char &c : text)
        if (c == '\\')
            c = separator;
    return text;
}

// A path of this platform written the POSIX way: "/" becomes the separator, and on Windows a rooted path gets
// a drive.
std::string native(std::string path)
{
#ifdef _WIN32
    // Only a rooted path gets the drive, so "/a/" becomes "C:/a/" before the loop below turns each
    // "/" into kSeparator; a relative path gets no drive.
    if (!path.empty() && path.front() == '/')
        path.insert(0, "C:");
#endif
    for (char &c : path)
        if (c == '/')
            c = kSeparator;
    return path;
}

// Each row is followed by the separator, so an empty list gives "" and a list with rows always
// ends with the separator.
std::string stored(const Rows &rows)
{
    std::string text;
    for (const std::string &row : rows)
        text += row + kStoredSeparator;
    return text;
}

TEST(FolderPaths, NormalisePath)
{
    struct Case {
        const char *path;
        bool networkPaths;
        const char *expected;
    };
    // With networkPaths true a leading pair survives as a network prefix and a single leading
    // separator is widened to two; with it false, leading runs collapse like any other run. Either
    // way a drive root and a trailing separator are kept, and "" stays "".
    const Case cases[] = {
        {"C:\\\\", true, "C:\\"}, // a drive root with a separator appended
        {"C:\\Data\\\\", true, "C:\\Data\\"},
        {"C:\\Data\\Sub\\", true, "C:\\Data\\Sub\\"},
        {"a\\\\\\b", true, "a\\\\b"}, // three become two
        {"a\\\\\\\\b", true, "a\\\\b"}, // four become two
        {"a\\\\\\\\\\b", true, "a\\\\\\b"}, // five become three
        {"\\\\server\\share\\", true, "\\\\server\\share\\"},
        {"\\\\server\\\\share\\\\", true, "\\\\server\\share\\"},
        {"\\\\\\\\server", true, "\\\\server"},
        {"\\server", true, "\\\\server"}, // one leading becomes two
        {"\\\\\\", true, "\\\\"},
        {"", true, ""},
        {"\\\\home\\\\u\\", false, "\\home\\u\\"}, // no network form: the leading pair is collapsed too
        {"\\\\", false, "\\"},
        {"\\home\\u\\", false, "\\home\\u\\"},
        {"a\\\\\\b", false, "a\\\\b"},
        {"a\\\\\\\\b", false, "a\\\\b"},
    };
    for (const Case &c : cases) {
        // Each case runs once with backslash and once with slash, which shows that NormalisePath
        // acts on the separator it is given and not on a fixed character.
        for (const char separator : {'\\', '/'}) {
            SCOPED_TRACE(withSeparator(c.path, separator));
            EXPECT_EQ(app::NormalisePath(withSeparator(c.path, separator), separator, c.networkPaths),
                      withSeparator(c.expected, separator));
        }
    }
}

// The one-argument NormalisePath uses this platform's separator and network rule: on Windows four
// leading backslashes keep two as a network prefix, while elsewhere a leading "//" collapses to
// one slash.
TEST(FolderPaths, NormalisePathOfThisPlatform)
{
#ifdef _WIN32
    EXPECT_EQ(app::NormalisePath("\\\\\\\\server\\share\\"), "\\\\server\\share\\");
    EXPECT_EQ(app::NormalisePath("C:\\\\"), "C:\\");
#else
    EXPECT_EQ(app::NormalisePath("/home//u/"), "/home/u/");
    EXPECT_EQ(app::NormalisePath("//"), "/");
    EXPECT_EQ(app::NormalisePath("//home/"), "/home/");
    // a backslash is an ordinary character of a name here
    EXPECT_EQ(app::NormalisePath("/a\\\\b/"), "/a\\\\b/");
#endif
}

TEST(FolderPaths, TheStoredForm)
{
    struct Case {
        Rows rows;
        std::string text;
    };
    // Each case must both serialise to its text and parse back to the same rows; duplicate rows
    // are kept in their order, and a row's own characters are kept as they are.
    const Case roundTrips[] = {
        {{}, ""},
        {{"C:\\Data\\", "D:\\Work\\"}, "C:\\Data\\" + kStoredSeparator + "D:\\Work\\" + kStoredSeparator},
        {{"/home/u/", "/home/u/"}, "/home/u/" + kStoredSeparator + "/home/u/" + kStoredSeparator},
        {{"/x|234SSDEPERATATORZ/"}, "/x|234SSDEPERATATORZ/" + kStoredSeparator},
    };
    for (const Case &c : roundTrips) {
        EXPECT_EQ(app::StoredFolderList(c.rows), c.text);
        EXPECT_EQ(app::ParseStoredFolderList(c.text), c.rows) << c.text;
    }
    // Pins the length of a two-row stored list: the two rows are 16 characters together, and the
    // rest is two copies of the separator.
    EXPECT_EQ(app::StoredFolderList({"C:\\Data\\", "D:\\Work\\"}).size(), 56u);

    // Parsing keeps only text that is closed by the separator, matches the separator
    // case-sensitively, and skips empty entries, whether they are leading or between two
    // separators.
    const Case reads[] = {
        {{"C:\\A\\"}, "C:\\A\\" + kStoredSeparator + "junk"}, // text after the last separator is dropped
        {{}, "C:\\A\\"}, // no separator: no rows
        {{}, "C:\\A\\|234sSDEPERATATORZZ|"}, // the separator in another case is none
        {{}, kStoredSeparator}, // an empty entry gives no row
        {{"/a/", "/b/"}, "/a/" + kStoredSeparator + kStoredSeparator + "/b/" + kStoredSeparator},
        {{"/a/"}, kStoredSeparator + "/a/" + kStoredSeparator},
    };
    for (const Case &c : reads)
        EXPECT_EQ(app::ParseStoredFolderList(c.text), c.rows) << c.text;
}

TEST(FolderPaths, ListedPaths)
{
    struct Case {
        const char *given;
        char separator;
        bool networkPaths;
        const char *row;
    };
    // A picker result is normalised and given a trailing separator, except that with networkPaths
    // true a network path keeps its inner doubled separator; an empty result stays empty, so no
    // row is made.
    const Case fromPicker[] = {
        {"", '/', false, ""}, // cancelled
        {"", '\\', true, ""},
        {"/", '/', false, "/"},
        {"/home/u/Photos", '/', false, "/home/u/Photos/"},
        {"/home//u", '/', false, "/home/u/"},
        {"//home/u", '/', false, "/home/u/"},
        {"C:\\", '\\', true, "C:\\"},
        {"D:\\Photos", '\\', true, "D:\\Photos\\"},
        {"\\\\server\\share", '\\', true, "\\\\server\\share\\"},
        {"\\\\server\\\\share", '\\', true, "\\\\server\\\\share\\"}, // a network path is taken as it comes
    };
    for (const Case &c : fromPicker) {
        EXPECT_EQ(app::ListedPathFromPicker(c.given, c.separator, c.networkPaths), c.row) << c.given;
        // The one-argument overload uses this platform's separator, so only the rows written with
        // that separator can be checked through it.
        if (c.separator == kSeparator) {
            EXPECT_EQ(app::ListedPathFromPicker(c.given), c.row) << c.given;
        }
    }
    // Typed entries already end with a separator and are only normalised, so "//" becomes "/" and
    // a doubled separator after a drive collapses to one.
    const Case fromEntry[] = {
        {"//", '/', false, "/"},
        {"//home/", '/', false, "/home/"},
        {"/w/a/c/", '/', false, "/w/a/c/"},
        {"C:\\\\", '\\', true, "C:\\"},
        {"C:\\\\Windows\\", '\\', true, "C:\\Windows\\"},
        {"\\\\server\\share\\sub\\", '\\', true, "\\\\server\\share\\sub\\"},
    };
    for (const Case &c : fromEntry)
        EXPECT_EQ(app::ListedPathFromEntry(c.given, c.separator, c.networkPaths), c.row) << c.given;
}

class FolderListTest : public ::testing::Test
{
protected:
    // app() dereferences the harness's application, so it may be used only after start().
    app::Application &app() { return harness.app(); }
    const Rows &rows() const { return harness.view.folderRows; }
    // nullopt means the Folders setting was never written, which is not the same as an empty
    // stored text.
    std::optional<std::string> storedList() const { return harness.stored(SettingKey::Folders); }

    Harness harness;
};

TEST_F(FolderListTest, StartUpRestoresTheStoredList)
{
    const std::string a = native("/a/");
    const std::string b = native("/b/");
    struct Case {
        std::optional<std::string> stored;
        Rows rows;
    };
    // Start-up reads the stored text by the same rules as ParseStoredFolderList: a trailing piece
    // without a separator is dropped, and a missing setting or lone separators give an empty list.
    const Case cases[] = {
        {a + kStoredSeparator + b + kStoredSeparator, {a, b}},
        {a + kStoredSeparator + "junk", {a}},
        {a, {}},
        {std::nullopt, {}},
        {kStoredSeparator, {}},
        {kStoredSeparator + kStoredSeparator + a + kStoredSeparator, {a}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.value_or("(absent)"));
        // Each case builds its own Harness, since its settings must be in the store before start()
        // runs.
        Harness one;
        if (c.stored)
            one.store(SettingKey::Folders, *c.stored);
        one.start();
        EXPECT_EQ(one.view.folderRows, c.rows);
        EXPECT_EQ(one.app().folderList().rows(), c.rows);
        EXPECT_TRUE(one.prompts.errors.empty());
        // restoring stores nothing
        EXPECT_EQ(one.stored(SettingKey::Folders), c.stored);
    }
}

TEST_F(FolderListTest, AddFolderStoresTheNewRow)
{
    harness.start();
    // Each press takes the next scripted folder; the doubled separator is normalised, and a row
    // equal to an earlier one is still added.
    harness.prompts.folders = {native("/data//photos"), native("/"), native("/data/photos")};
    for (int i = 0; i < 3; ++i)
        app().PushButton3_Click();
    EXPECT_EQ(harness.prompts.browseTitles, (Rows {"Select Folder", "Select Folder", "Select Folder"}));
    const Rows expected = {native("/data/photos/"), native("/"), native("/data/photos/")};
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(app().folderList().rows(), expected);
    EXPECT_EQ(storedList(), stored(expected));
    EXPECT_TRUE(harness.prompts.messages.empty());
}

TEST_F(FolderListTest, CancellingEitherPickerChangesNothing)
{
    const std::string a = native("/a/");
    harness.store(SettingKey::Folders, a + kStoredSeparator);
    harness.start();
    // Writes made during start-up are cleared, so the check below sees only writes caused by the
    // two presses.
    harness.settings.writes.clear();
    // No folders are scripted here, so both pickers come back empty, as when cancelled.
    app().PushButton3_Click();
    app().PushButton4_Click();
    EXPECT_EQ(harness.prompts.browseTitles, (Rows {"Select Folder", "Please select folder:"}));
    EXPECT_EQ(rows(), Rows {a});
    EXPECT_TRUE(harness.settings.writes.empty());
    EXPECT_TRUE(harness.prompts.messages.empty());
    EXPECT_TRUE(harness.prompts.errors.empty());
    // The cancelled subfolder picker must leave the list not busy, change no pointer and queue no
    // work.
    EXPECT_FALSE(app().folderList().busy());
    EXPECT_TRUE(harness.view.pointers.empty());
    EXPECT_EQ(harness.queuedWorker.pending(), 0u);
}

TEST_F(FolderListTest, AddAllSubfoldersEnumeratesOnTheWorkerWithTheHourglass)
{
    harness.tree.makeFolder("tree/only/inner");
    harness.tree.writeFile("tree/only/file.txt");
    harness.start();
    harness.prompts.folders = {harness.tree.path("tree")};
    app().PushButton4_Click();
    EXPECT_EQ(harness.prompts.browseTitles, Rows {"Please select folder:"});
    EXPECT_TRUE(app().folderList().busy());
    EXPECT_EQ(harness.view.pointer, app::Pointer::Hourglass);
    EXPECT_TRUE(rows().empty());
    // a second press meanwhile does nothing
    app().PushButton4_Click();
    // The ignored press opens no picker, so it does not take a scripted folder either.
    EXPECT_EQ(harness.prompts.browseTitles.size(), 1u);

    // completeAll runs the queued enumeration and its completion; then the chosen folder and each
    // subfolder are added depth-first with trailing separators, and the file is not listed.
    harness.queuedWorker.completeAll();
    const Rows expected = {harness.tree.folder("tree"), harness.tree.folder("tree/only"),
                           harness.tree.folder("tree/only/inner")};
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(storedList(), stored(expected));
    EXPECT_FALSE(app().folderList().busy());
    // The pointer history shows one switch to the hourglass and one back, with nothing in between.
    EXPECT_EQ(harness.view.pointers, (std::vector<app::Pointer> {app::Pointer::Hourglass, app::Pointer::Default}));
    EXPECT_TRUE(harness.prompts.errors.empty());

    // a folder without subfolders, and one that does not exist, give just themselves
    harness.prompts.folders = {harness.tree.path("tree/only/inner"), harness.tree.path("gone")};
    // Each press needs its own completeAll, because a press made while the list is busy would be
    // ignored.
    app().PushButton4_Click();
    harness.queuedWorker.completeAll();
    app().PushButton4_Click();
    harness.queuedWorker.completeAll();
    // The first three rows come from the earlier enumeration, so only the rows added after them
    // are compared.
    EXPECT_EQ(Rows(rows().begin() + 3, rows().end()),
              (Rows {harness.tree.folder("tree/only/inner"), harness.tree.folder("gone")}));
    EXPECT_EQ(storedList(), stored(rows()));
}

TEST_F(FolderListTest, DeleteAndClearWaitWhileSubfoldersAreAdded)
{
    const std::string a = native("/a/");
    harness.store(SettingKey::Folders, a + kStoredSeparator);
    harness.tree.makeFolder("tree");
    harness.start();
    harness.prompts.folders = {harness.tree.path("tree")};
    app().PushButton4_Click();
    ASSERT_TRUE(app().folderList().busy());
    // While the worker holds the list, the Delete key and Clear List change nothing, so the
    // enumeration's rows land on the unchanged list.
    app().ListView1_KeyDown(app::kDeleteKey, 0);
    app().PushButton7_Click();
    EXPECT_EQ(rows(), Rows {a});
    harness.queuedWorker.completeAll();
    EXPECT_EQ(rows(), (Rows {a, harness.tree.folder("tree")}));
    // afterwards they work again
    app().ListView1_KeyDown(app::kDeleteKey, 0);
    EXPECT_EQ(rows(), Rows {harness.tree.folder("tree")});
    app().PushButton7_Click();
    EXPECT_TRUE(rows().empty());
}

TEST_F(FolderListTest, ClosingDuringTheEnumerationAddsNothing)
{
    harness.tree.makeFolder("tree/sub");
    harness.start();
    harness.prompts.folders = {harness.tree.path("tree")};
    app().PushButton4_Click();
    // Closing waits once for the worker; the completion that runs afterwards adds no rows, stores
    // nothing and still clears busy.
    app().Form_QueryUnload();
    EXPECT_EQ(harness.queuedWorker.waits, 1);
    harness.queuedWorker.completeAll();
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(storedList(), std::nullopt);
    EXPECT_FALSE(app().folderList().busy());
    EXPECT_TRUE(harness.prompts.errors.empty());
}

// Every change of the list is stored at once: what the list shows is what the next start shows.
TEST_F(FolderListTest, RemovalsByDeleteAndDoubleClickAndClearListAreStoredAtOnce)
{
    const std::string a = native("/a/"), b = native("/b/"), c = native("/c/"), d = native("/d/");
    harness.store(SettingKey::Folders, stored({a, b, c, d}));
    harness.start();

    // nothing selected, a selection past the end, another key: nothing is removed, nothing stored
    app().ListView1_KeyDown(app::kDeleteKey, std::nullopt);
    app().ListView1_DblClick(std::nullopt);
    app().ListView1_KeyDown(app::kDeleteKey, 4);
    app().ListView1_DblClick(4);
    app().ListView1_KeyDown(65, 1);
    EXPECT_EQ(rows(), (Rows {a, b, c, d}));
    EXPECT_EQ(storedList(), stored({a, b, c, d}));

    // Delete at index 1 removes b, and the shorter list is written to the settings at once.
    app().ListView1_KeyDown(app::kDeleteKey, 1);
    EXPECT_EQ(rows(), (Rows {a, c, d}));
    EXPECT_EQ(app().folderList().rows(), (Rows {a, c, d}));
    EXPECT_EQ(storedList(), stored({a, c, d}));

    // Double-click removes the row at the given index in the same way, and its result is stored
    // too.
    app().ListView1_DblClick(0);
    EXPECT_EQ(rows(), (Rows {c, d}));
    EXPECT_EQ(storedList(), stored({c, d}));

    // a restart shows what the list showed
    harness.application.reset();
    // Resetting destroys the application and start() builds a new one over the same settings
    // store, so the rows can only come back from what was stored.
    harness.start();
    EXPECT_EQ(rows(), (Rows {c, d}));

    app().PushButton7_Click();
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(app().folderList().rows().empty());
    // Clear List stores an empty text and not a missing setting, so the restart below restores no
    // rows.
    EXPECT_EQ(storedList(), "");
    harness.application.reset();
    harness.start();
    EXPECT_TRUE(rows().empty());

    // On an empty list, removals at index 0 are ignored without an error report.
    app().ListView1_DblClick(0);
    app().ListView1_KeyDown(app::kDeleteKey, 0);
    EXPECT_TRUE(harness.prompts.errors.empty());
}

TEST_F(FolderListTest, SampleDataAddsTheDesktopEachTime)
{
    harness.start();
    // Each press appends the desktop folder with a trailing separator, even when it is already
    // listed.
    app().PushButton8_Click();
    app().PushButton8_Click();
    const std::string desktop = harness.tree.folder("Desktop");
    EXPECT_EQ(rows(), (Rows {desktop, desktop}));
    EXPECT_EQ(storedList(), stored({desktop, desktop}));
    // The harness's desktop folder is never created, so adding it does not need the folder to
    // exist.
    EXPECT_FALSE(std::filesystem::exists(PathOf(harness.desktop))) << "nothing is created";

    // no desktop: reported, and the list is stored all the same
    harness.desktop.clear();
    // The list is cleared first, so the failed press can be seen to leave it empty, and that empty
    // list is still stored.
    app().PushButton7_Click();
    app().PushButton8_Click();
    ASSERT_EQ(harness.prompts.errors.size(), 1u);
    // The desktop getter's exception message is reported under the handler's location.
    EXPECT_EQ(
        harness.prompts.errors[0],
        app::ErrorReportText("The desktop folder cannot be located.", app::Form1Location("PushButton8_Click"), 100));
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(storedList(), "");
}

TEST_F(FolderListTest, AListThatCannotBeStoredIsReportedAndTheRowStays)
{
    harness.start();
    // With every settings write failing, the row still reaches the list and the view, and the
    // failure is reported once.
    harness.settings.failWrites = true;
    harness.prompts.folders = {native("/a")};
    app().PushButton3_Click();
    EXPECT_EQ(rows(), Rows {native("/a/")});
    ASSERT_EQ(harness.prompts.errors.size(), 1u);
    EXPECT_EQ(harness.prompts.errors[0],
              app::ErrorReportText("the settings file is read-only", app::Form1Location("PushButton3_Click"), 104));

    // the enumeration's last steps still run: the pointer comes back
    harness.tree.makeFolder("tree");
    harness.prompts.folders = {harness.tree.path("tree")};
    app().PushButton4_Click();
    harness.queuedWorker.completeAll();
    // The enumeration's store fails as well and adds a second report, yet the pointer and busy
    // state are still reset.
    EXPECT_EQ(harness.prompts.errors.size(), 2u);
    EXPECT_EQ(harness.view.pointer, app::Pointer::Default);
    EXPECT_FALSE(app().folderList().busy());

    // the Delete key and "Clear List" report theirs under their own names; the rows go all the same
    harness.prompts.errors.clear();
    app().ListView1_KeyDown(app::kDeleteKey, 0);
    app().PushButton7_Click();
    EXPECT_TRUE(rows().empty());
    // The reports come in the order of the presses, each under its own handler's location.
    EXPECT_EQ(
        harness.prompts.errors,
        (std::vector<std::string> {
            app::ErrorReportText("the settings file is read-only", app::Form1Location("ListView1_KeyDown"), 100),
            app::ErrorReportText("the settings file is read-only", app::Form1Location("PushButton7_Click"), 102)}));
}

} // namespace
} // namespace tarnwick::testing
