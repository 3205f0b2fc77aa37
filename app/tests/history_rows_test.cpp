/*
 * Tests HistoryRows, which turns each pass's changes into rows of time, action text and file, and
 * ElidePath, which shortens a path to a width by putting an ellipsis in the middle. append returns
 * how many rows it took, so the tests follow the row limit through that value and room().
 * ElidePath is given a width function that counts UTF-8 characters, so the widths in the table are
 * counts of characters.
 */
#include "app/history_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick::testing {
namespace {

using app::HistoryRows;

// Every cell of every row, "time|action|file".
std::vector<std::string> cells(const HistoryRows &rows)
{
    // Joins the three columns of each row with "|", so a whole table compares as one vector.
    std::vector<std::string> out;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        std::string line(rows.text(row, HistoryRows::TimeColumn));
        line.append("|").append(rows.text(row, HistoryRows::ActionColumn));
        line.append("|").append(rows.text(row, HistoryRows::FileColumn));
        out.push_back(line);
    }
    return out;
}

TEST(HistoryRows, EachRowHasItsPasssTimeItsActionAndItsFileInOrder)
{
    HistoryRows rows;
    // Each change of a pass becomes one row that carries the pass's time.
    EXPECT_EQ(rows.append({"1:00", {{ChangeKind::Added, "/w/a"}, {ChangeKind::Modified, "/w/b"}}}), 2u);
    EXPECT_EQ(rows.append({"1:05", {}}), 0u) << "a pass without changes adds no batch";
    EXPECT_EQ(rows.append({"1:10", {{ChangeKind::Removed, "/w/c"}}}), 1u);
    EXPECT_EQ(rows.append({"1:15", {{ChangeKind::Added, "/w/d"}, {ChangeKind::Added, "/w/e"}}}), 2u);
    EXPECT_EQ(cells(rows),
              (std::vector<std::string> {"1:00|Added file|/w/a", "1:00|Modified file|/w/b", "1:10|Removed file|/w/c",
                                         "1:15|Added file|/w/d", "1:15|Added file|/w/e"}));

    rows.clear();
    EXPECT_EQ(rows.size(), 0u);
    rows.append({"2:00", {{ChangeKind::Added, "/w/f"}}});
    EXPECT_EQ(cells(rows), std::vector<std::string> {"2:00|Added file|/w/f"}) << "rows count from 0 again";
}

TEST(HistoryRows, RowsBeyondTheLimitAreNotTaken)
{
    // With a limit of 3, the first batch takes 2, the second only 1 of its 2, and the third none,
    // because room() is then 0.
    HistoryRows rows(3);
    EXPECT_EQ(rows.append({"1:00", {{ChangeKind::Added, "/w/a"}, {ChangeKind::Added, "/w/b"}}}), 2u);
    EXPECT_EQ(rows.room(), 1u);
    EXPECT_EQ(rows.append({"1:10", {{ChangeKind::Added, "/w/c"}, {ChangeKind::Added, "/w/d"}}}), 1u);
    EXPECT_EQ(rows.append({"1:20", {{ChangeKind::Added, "/w/e"}}}), 0u);
    EXPECT_EQ(cells(rows),
              (std::vector<std::string> {"1:00|Added file|/w/a", "1:00|Added file|/w/b", "1:10|Added file|/w/c"}));
    rows.clear();
    EXPECT_EQ(rows.room(), 3u);
    EXPECT_EQ(HistoryRows().room(), static_cast<std::size_t>(INT_MAX)) << "as many as a view can count";
}

// Long paths are cut in the middle so that the file's own name stays (here each character is one unit wide).
TEST(ElidePath, KeepsTheFileNameAndCutsTheFolders)
{
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so each character counts
    // once however many bytes it has.
    const auto characters = [](std::string_view text) {
        int count = 0;
        for (const char c : text)
            count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return count;
    };
    struct Case {
        const char *path;
        int width;
        const char *shown;
    };
    // At width 30, 10 characters stay before the ellipsis and the last 19 after it (10 + 1 + 19 =
    // 30); at width 12, "/" and the ellipsis leave room for exactly "report.txt".
    const Case cases[] = {
        {"/srv/projects/alpha/beta/watch/report.txt", 41, "/srv/projects/alpha/beta/watch/report.txt"}, // fits
        {"/srv/projects/alpha/beta/watch/report.txt", 30, "/srv/proje\xe2\x80\xa6ta/watch/report.txt"},
        {"/srv/projects/alpha/beta/watch/report.txt", 12, "/\xe2\x80\xa6report.txt"},
        // the name alone is too wide: its start and end stay
        {"/srv/projects/a-very-long-report-name.txt", 12,
         "/srv/p\xe2\x80\xa6"
         "e.txt"},
        {"report-of-the-year.txt", 10, "repor\xe2\x80\xa6.txt"},
        {"/a/b", 0, "\xe2\x80\xa6"},
        // a character of several bytes is never split
        {"/caf\xc3\xa9s/d\xc3\xa9j\xc3\xa0/\xc3\xa9t\xc3\xa9.txt", 14,
         "/ca\xe2\x80\xa6j\xc3\xa0/\xc3\xa9t\xc3\xa9.txt"},
        // a folder's path keeps its last folder as the name
        {"/srv/projects/alpha/watch/", 16, "/srv/\xe2\x80\xa6pha/watch/"},
    };
    for (const Case &c : cases) {
        const std::string shown = app::ElidePath(c.path, c.width, characters, '/');
        EXPECT_EQ(shown, c.shown) << c.path << " in " << c.width;
        // The result fits the width, except that a width below 1 still allows the lone ellipsis.
        EXPECT_LE(characters(shown), std::max(c.width, 1)) << c.path << " in " << c.width;
    }
    // With '\\' as the separator, Windows paths are cut the same way, and "file.txt" is kept as
    // the name.
    EXPECT_EQ(app::ElidePath("C:\\W\\deep\\folders\\file.txt", 16, characters, '\\'), "C:\\W\xe2\x80\xa6rs\\file.txt");
}

} // namespace
} // namespace tarnwick::testing
