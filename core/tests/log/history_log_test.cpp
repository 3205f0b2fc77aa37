/*
 * Checks the history log's helpers against fixed cases: the log's path built from a program title
 * and a temporary folder, the single line written for each change, and probing or reading the log
 * file, which tells an absent file from a present one.
 */
#include "core/log/history_log.h"
#include "core/tests/support/temp_tree.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using testing::TempTree;

TEST(HistoryLogPath, IsTheTitleWithoutPunctuationInTheTemporaryFolder)
{
    // Built from kSeparator so that the expected paths hold whatever the platform's separator.
    const std::string sep(1, kSeparator);
    const std::string temp = sep + "tmp";
    struct Case {
        const char *title;
        std::string folder;
        std::string expected;
    };
    // The cases show the rules: a last word "Software", matched with its case, is dropped only
    // after another word; blanks anywhere vanish; punctuation such as "(v1.0)" is stripped; a
    // folder already ending with a separator gets no second one.
    const Case cases[] = {
        {"Tarnwick", temp, temp + sep + "Tarnwick.txt"},
        {"Tarnwick Software", temp, temp + sep + "Tarnwick.txt"},
        {"Tarnwick Software ", temp, temp + sep + "Tarnwick.txt"},
        {"  Tarnwick   Software", temp, temp + sep + "Tarnwick.txt"},
        {"Tarnwick software", temp, temp + sep + "Tarnwicksoftware.txt"},
        {"Software Tarnwick", temp, temp + sep + "SoftwareTarnwick.txt"},
        {"Software", temp, temp + sep + "Software.txt"},
        {"Big Data Software", temp, temp + sep + "BigData.txt"},
        {"My App (v1.0)", temp, temp + sep + "MyAppv10.txt"},
        {"Tarnwick\tSoftware", temp, temp + sep + "TarnwickSoftware.txt"},
        {"Tarnwick", temp + sep, temp + sep + "Tarnwick.txt"},
        {"Tarnwick", temp + sep + "my temp", temp + sep + "my temp" + sep + "Tarnwick.txt"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HistoryLogPath(c.title, c.folder), c.expected) << c.title;
    // A tab does not split words, so nothing is dropped here; the tab is stripped afterwards,
    // which gives "TarnwickSoftware" in the cases above.
    EXPECT_EQ(DropLastWord("Tarnwick\tSoftware"), "Tarnwick\tSoftware") << "a tab is part of the word";
    EXPECT_EQ(StripFileNameChars("a$b/c\\d*e:f?g<h>i|j#k'l m.n,o\"p(q)r-s+t=u%v;w}x{y\tz"),
              "abcdefghijklmnopqrstuvwxyz");
    // Letters outside ASCII and marks such as _ ~ ! @ & [ ] ^ ` pass through unchanged.
    EXPECT_EQ(StripFileNameChars("\u00c4_\u00e9~!@&[]^`\u0416"), "\u00c4_\u00e9~!@&[]^`\u0416");
}

TEST(HistoryLine, JoinsTimeActionAndPathWithBlanks)
{
    // Taken from os::kLineEnd so that each expected line ends as the platform's lines do.
    const std::string end(os::kLineEnd);
    EXPECT_EQ(HistoryLine("12/7/2026 4:20:36 AM", ChangeKind::Added, "/w/new.txt"),
              "12/7/2026 4:20:36 AM Added file /w/new.txt" + end);
    EXPECT_EQ(HistoryLine("t", ChangeKind::Removed, "p"), "t Removed file p" + end);
    EXPECT_EQ(HistoryLine("t", ChangeKind::Modified, "p"), "t Modified file p" + end);
}

TEST(HistoryLog, ReadsWhatIsThereAndTellsWhenItIsAbsent)
{
    TempTree tree;
    const std::string log = tree.path("Tarnwick.txt");
    EXPECT_EQ(ProbeHistoryLog(log).state, os::LogReading::State::Absent);
    EXPECT_EQ(ReadHistoryLog(log).state, os::LogReading::State::Absent);
    const std::string text = "2026-12-07 04:20:36 Added file /w/\u00dcn\u00efc\u00f6d\u00e9 \u0436.txt\n"
                             "2026-12-07 04:20:37 Modified file /w/a b.txt\n";
    tree.writeFile("Tarnwick.txt", text);
    EXPECT_EQ(ProbeHistoryLog(log).state, os::LogReading::State::Present);
    // A probe only tells whether the file is there; its text stays empty even when the file has
    // content.
    EXPECT_TRUE(ProbeHistoryLog(log).text.empty()) << "a probe reads nothing";
    const os::LogReading reading = ReadHistoryLog(log);
    EXPECT_EQ(reading.state, os::LogReading::State::Present);
    // The read text matches byte for byte, including non-ASCII names and blanks inside paths.
    EXPECT_EQ(reading.text, text);
}

} // namespace
} // namespace tarnwick
