// The exclusion patterns against git's own verdicts: a table written down once and checked again against git
// where it is installed, random trees and pattern lists compared with `git check-ignore`, and the patterns that
// cannot be understood.

#include "core/exclude/exclusion_patterns.h"
#include "core/tests/support/temp_tree.h"
#include "core/text/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace tarnwick {
namespace {

using testing::TempTree;

// An entry of a tree, its path written with '/'.
struct Entry {
    std::string path;
    bool directory = false;
};

// Quotes each line on a line of its own and writes tab and carriage return as \t and \r, so that
// trailing whitespace, which changes what a pattern means, can be seen in a failure message:
// "tab\t" prints as "tab\t" in quotes rather than as an invisible tab.
std::string Shown(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines) {
        text += "  \"";
        for (const char c : line)
            text += c == '\t' ? std::string("\\t") : c == '\r' ? std::string("\\r") : std::string(1, c);
        text += "\"\n";
    }
    return text;
}

// Any parse error fails the test with the first error's line and reason. The function then returns
// empty patterns, which exclude nothing, so the caller goes on and reports its own mismatches.
ExclusionPatterns Parsed(const std::vector<std::string> &lines, bool ignoreCase)
{
    auto result = ExclusionPatterns::Parse(lines, ignoreCase);
    if (const auto *errors = std::get_if<std::vector<PatternError>>(&result)) {
        ADD_FAILURE() << "line " << errors->front().line << ": " << errors->front().why << " in\n" << Shown(lines);
        return {};
    }
    return std::get<ExclusionPatterns>(std::move(result));
}

// Parses with case kept. Returns the errors, or an empty vector when every line was understood.
std::vector<PatternError> Errors(const std::vector<std::string> &lines)
{
    auto result = ExclusionPatterns::Parse(lines, false);
    const auto *errors = std::get_if<std::vector<PatternError>>(&result);
    return errors ? *errors : std::vector<PatternError> {};
}

// The entry asked about as the walk asks: the folder holding it in the platform's form, and its name.
bool Excluded(const ExclusionPatterns &patterns, const std::string &path, bool directory)
{
    // For "a/b/c", cut is 3, so the folder is "a/b/" with its trailing slash kept and the name is
    // "c". For "c" there is no slash, so the folder is empty and the name is the whole path.
    const std::size_t cut = path.rfind('/');
    std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    std::replace(folder.begin(), folder.end(), '/', kSeparator);
    return patterns.excluded(folder, cut == std::string::npos ? path : path.substr(cut + 1), directory);
}

// Left out of a walk: excluded itself, or below an excluded folder that the walk does not enter.
bool LeftOut(const ExclusionPatterns &patterns, const Entry &entry)
{
    // Asks each leading folder in turn: "a", then "a/b" for "a/b/c". The first excluded one leaves
    // the entry out, as a walk that never enters it would. This is why "build/" leaves out
    // "build/out.o" in the table.
    for (std::size_t slash = entry.path.find('/'); slash != std::string::npos; slash = entry.path.find('/', slash + 1))
        if (Excluded(patterns, entry.path.substr(0, slash), true))
            return true;
    // No folder above was excluded, so the entry's own kind decides, and a trailing-slash pattern
    // can match it only when it is a folder.
    return Excluded(patterns, entry.path, entry.directory);
}

// One row of the table: the pattern lines in order, the entry asked about, whether case is
// ignored, and whether git leaves the entry out.
struct Case {
    std::vector<std::string> patterns;
    Entry entry;
    bool ignoreCase;
    bool excluded;
};

// Short names for the entry's directory flag, so that each row reads as a file (F) or a folder
// (D).
constexpr bool F = false;
constexpr bool D = true;

// git's verdicts (git check-ignore); GitAgreesWithTheTable asks git again wherever it is installed.
const Case kCases[] = {
    // names, at any depth
    {{"Thumbs.db"}, {"Thumbs.db", F}, false, true},
    {{"Thumbs.db"}, {"x/y/Thumbs.db", F}, false, true},
    {{"Thumbs.db"}, {"thumbs.db", F}, false, false},
    {{"Thumbs.db"}, {"Thumbs.db.bak", F}, false, false},
    {{"*.tmp"}, {"a/report.tmp", F}, false, true},
    {{"*.tmp"}, {".tmp", F}, false, true},
    {{"*.tmp"}, {"report.tmp.x", F}, false, false},
    {{"~$*"}, {"~$report.docx", F}, false, true},
    {{"~$*"}, {"x~$", F}, false, false},
    {{".~lock.*#"}, {"d/.~lock.report.odt#", F}, false, true},
    {{".~lock.*#"}, {".~lock.report.odt", F}, false, false},
    {{"*~"}, {"notes.txt~", F}, false, true},
    {{"a*b*c"}, {"aXbYbc", F}, false, true},
    {{"a*b*c"}, {"aXbYcb", F}, false, false},
    {{"?.c"}, {"a.c", F}, false, true},
    {{"?.c"}, {"ab.c", F}, false, false},
    // `?` and brackets take one byte of UTF-8, as git's do
    {{"?"}, {"\xc3\xa9", F}, false, false},
    {{"??"}, {"\xc3\xa9", F}, false, true},
    // brackets
    {{"[abc].txt"}, {"b.txt", F}, false, true},
    {{"[abc].txt"}, {"d.txt", F}, false, false},
    {{"[!abc].txt"}, {"d.txt", F}, false, true},
    {{"[!abc].txt"}, {"a.txt", F}, false, false},
    {{"[^abc].txt"}, {"d.txt", F}, false, true},
    {{"[a-c]x"}, {"bx", F}, false, true},
    {{"[a-c]x"}, {"dx", F}, false, false},
    {{"[]a]"}, {"]", F}, false, true},
    {{"[!]a]"}, {"]", F}, false, false},
    {{"[!]a]"}, {"b", F}, false, true},
    {{"[a-]"}, {"-", F}, false, true},
    {{"[a-c-e]"}, {"-", F}, false, true},
    {{"[a-c-e]"}, {"d", F}, false, false},
    {{"[\\]]"}, {"]", F}, false, true},
    {{"[[:digit:]]*"}, {"1a", F}, false, true},
    {{"[[:digit:]]*"}, {"a1", F}, false, false},
    {{"x[[:space:]]y"}, {"x y", F}, false, true},
    {{"x[[:punct:]]y"}, {"x_y", F}, false, true},
    {{"[[:alpha]"}, {"p", F}, false, true}, // no ":]": a '[' and the letters
    // a trailing slash: folders only
    {{"build/"}, {"build", D}, false, true},
    {{"build/"}, {"build", F}, false, false},
    {{"build/"}, {"x/build", D}, false, true},
    {{"build/"}, {"build/out.o", F}, false, true},
    // a slash but at the end anchors to the top
    {{"/build"}, {"build", F}, false, true},
    {{"/build"}, {"x/build", F}, false, false},
    {{"doc/tmp"}, {"doc/tmp", F}, false, true},
    {{"doc/tmp"}, {"x/doc/tmp", F}, false, false},
    {{"doc/*.txt"}, {"doc/a.txt", F}, false, true},
    {{"doc/*.txt"}, {"doc/x/a.txt", F}, false, false},
    {{"*/tmp"}, {"a/tmp", F}, false, true},
    {{"*/tmp"}, {"tmp", F}, false, false},
    {{"*/tmp"}, {"a/b/tmp", F}, false, false},
    {{"/*/b/"}, {"x/b", D}, false, true},
    // `**`
    {{"**/tmp"}, {"tmp", F}, false, true},
    {{"**/tmp"}, {"a/b/tmp", F}, false, true},
    {{"a/**/b"}, {"a/b", F}, false, true},
    {{"a/**/b"}, {"a/x/y/b", F}, false, true},
    {{"a/**/b"}, {"x/a/b", F}, false, false},
    {{"a/**"}, {"a", D}, false, false},
    {{"a/**"}, {"a/x", F}, false, true},
    {{"/**"}, {"x", F}, false, true},
    {{"**"}, {"x/y", F}, false, true},
    {{"a**b"}, {"axyb", F}, false, true},
    {{"a/**b"}, {"a/xb", F}, false, true},
    {{"a/**b"}, {"a/x/b", F}, false, false},
    {{"**/b/**/c"}, {"b/x/c", F}, false, true},
    {{"**\\/b"}, {"b", F}, false, false}, // before an escaped slash `**` needs a folder
    {{"**\\/b"}, {"x/b", F}, false, true},
    // the last match decides
    {{"*.log", "!keep.log"}, {"keep.log", F}, false, false},
    {{"*.log", "!keep.log"}, {"x.log", F}, false, true},
    {{"!keep.log", "*.log"}, {"keep.log", F}, false, true},
    {{"*", "!*/"}, {"dir", D}, false, false},
    {{"*", "!*/"}, {"dir/f", F}, false, true},
    {{"dir/", "!dir/keep"}, {"dir/keep", F}, false, true},
    // escapes, comments and blanks
    {{"#notes"}, {"#notes", F}, false, false},
    {{"\\#notes"}, {"#notes", F}, false, true},
    {{"\\!important"}, {"!important", F}, false, true},
    {{"a\\*"}, {"a*", F}, false, true},
    {{"a\\*"}, {"ab", F}, false, false},
    {{"trail  "}, {"trail", F}, false, true},
    {{"trail\\ "}, {"trail ", F}, false, true},
    {{"trail\\ "}, {"trail", F}, false, false},
    {{"tab\t"}, {"tab", F}, false, false},
    {{" lead"}, {" lead", F}, false, true},
    {{" lead"}, {"lead", F}, false, false},
    {{"crlf\r"}, {"crlf", F}, false, true},
    // case ignored: ASCII letters only
    {{"thumbs.db"}, {"Thumbs.DB", F}, true, true},
    {{"*.TMP"}, {"a.tmp", F}, true, true},
    {{"BUILD/"}, {"build", D}, true, true},
    {{"doc/*.TXT"}, {"DOC/A.txt", F}, true, true},
    {{"[a-c]"}, {"B", F}, true, true},
    {{"[x]"}, {"X", F}, true, true},
    {{"[[:upper:]]"}, {"a", F}, true, true},
    {{"\xc3\xa9"}, {"\xc3\x89", F}, true, false},
};

// Each row is parsed on its own and asked through LeftOut. An entry below an excluded folder then
// counts as excluded, as git reports it.
TEST(ExclusionPatterns, GivesGitsVerdicts)
{
    for (const Case &c : kCases) {
        const ExclusionPatterns patterns = Parsed(c.patterns, c.ignoreCase);
        EXPECT_EQ(LeftOut(patterns, c.entry), c.excluded)
            << c.entry.path << (c.entry.directory ? "/" : "") << (c.ignoreCase ? " (case ignored)" : "") << " with\n"
            << Shown(c.patterns);
    }
}

// git compares a letter in brackets with the name's letter in lower case, so that [X] never matches with case
// ignored; here it matches x and X, as the user means.
TEST(ExclusionPatterns, IgnoresCaseInBracketsToo)
{
    // With case ignored the bracket still limits the first letter to x or X: "zy" stays included,
    // while "xy" and "XY" are excluded.
    const ExclusionPatterns patterns = Parsed({"[X]y"}, true);
    EXPECT_TRUE(Excluded(patterns, "xy", false));
    EXPECT_TRUE(Excluded(patterns, "XY", false));
    EXPECT_FALSE(Excluded(patterns, "zy", false));
}

// A default-constructed set and one parsed from a comment, an empty line and a line of spaces are
// both empty. The parsed one writes back no lines, so comments and blanks are not kept.
TEST(ExclusionPatterns, NoPatternsExcludeNothing)
{
    const ExclusionPatterns none;
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(Excluded(none, "a/b", false));
    const ExclusionPatterns comments = Parsed({"# only a comment", "", "   "}, false);
    EXPECT_TRUE(comments.empty());
    EXPECT_FALSE(Excluded(comments, "a", true));
    EXPECT_TRUE(comments.lines().empty());
}

TEST(ExclusionPatterns, ManyPatternsKeepTheirOrder)
{
    // more rules than the bits of one word of the index
    std::vector<std::string> lines;
    // Line i is "f<i%7>*", negated with "!" when i is odd. For k = 0 the lines naming f0* are 0,
    // 7, ..., 147; the last, 147, is odd, so "f0x" is included. For k = 1 the last is 148, which
    // is even, so "f1x" is excluded.
    for (int i = 0; i < 150; ++i)
        lines.push_back((i % 2 ? "!f" : "f") + std::to_string(i % 7) + "*");
    const ExclusionPatterns patterns = Parsed(lines, false);
    // the last line naming f<k>* decides: "!" for an odd line
    for (int k = 0; k < 7; ++k) {
        // The index of the last of the 150 lines whose pattern is f<k>*.
        int last = 0;
        for (int i = 0; i < 150; ++i)
            if (i % 7 == k)
                last = i;
        EXPECT_EQ(Excluded(patterns, "f" + std::to_string(k) + "x", false), last % 2 == 0) << k;
    }
}

// One pattern the parser rejects, a substring its reason must hold, a tree to give git, and the
// paths of that tree that git nonetheless ignores.
struct ErrorCase {
    std::string pattern;
    std::string why; // a part of the reason given
    std::vector<Entry> entries; // a tree where git matches nothing with the pattern, but for the entries below
    // Only "[z-a]" lists a path here, "z", its first member.
    std::vector<std::string> gitMatches;
};

// Each matches nothing in git, which says so nowhere; a reversed range git reduces to its first member.
const ErrorCase kErrors[] = {
    {"[abc", "never closed", {{"[abc", F}, {"a", F}}, {}},
    {"[]", "never closed", {{"[]", F}, {"]", F}}, {}},
    {"[a\\", "never closed", {{"a", F}, {"[a\\", F}}, {}},
    {"[[:alpha:]", "never closed", {{"a", F}}, {}},
    {"abc\\", "escapes nothing", {{"abc", F}, {"abc\\", F}}, {}},
    {"abc\\/", "escapes nothing", {{"abc", D}, {"abc\\", D}}, {}},
    {"[[:word:]]", "[:word:] is not a class", {{"w", F}, {":", F}}, {}},
    {"[[::]]", "[::] is not a class", {{":", F}, {"]", F}}, {}},
    {"[/]x", "match no character", {{"x", F}, {"a", D}, {"a/x", F}}, {}},
    {"a[/]b", "match no character", {{"a", D}, {"a/b", F}}, {}},
    {"a//b", "two slashes", {{"a", D}, {"a/b", F}}, {}},
    {"//a", "two slashes", {{"a", F}}, {}},
    {"!", "names nothing", {{"x", F}}, {}},
    {"/", "names nothing", {{"x", D}}, {}},
    {"!/", "names nothing", {{"x", D}}, {}},
    {"./build", ". or ..", {{"build", D}}, {}},
    {"a/../b", ". or ..", {{"a", D}, {"b", F}, {"a/b", F}}, {}},
    {"..", ". or ..", {{"x", D}}, {}},
    {"[z-a]", "runs backwards", {{"a", F}, {"m", F}, {"z", F}}, {"z"}},
};

TEST(ExclusionPatterns, NamesEachPatternItCannotUnderstand)
{
    for (const ErrorCase &c : kErrors) {
        // comments and blank lines count as lines
        const std::vector<PatternError> errors = Errors({"# comment", "", "*.tmp", c.pattern});
        ASSERT_EQ(errors.size(), 1U) << c.pattern;
        EXPECT_EQ(errors.front().line, 4U) << c.pattern;
        EXPECT_NE(errors.front().why.find(c.why), std::string::npos) << c.pattern << ": " << errors.front().why;
    }
    // The string constructor with a length keeps the embedded NUL in "a\0b". The four errors come
    // back in line order, 1, 3, 4 and 5, one for each bad line, which shows parsing goes on past a
    // line it rejects and skips the good "ok".
    const std::vector<PatternError> errors = Errors({"[a", "ok", std::string("a\0b", 3), "x//", "!"});
    ASSERT_EQ(errors.size(), 4U);
    EXPECT_EQ(errors[0].line, 1U);
    EXPECT_EQ(errors[1].line, 3U);
    EXPECT_NE(errors[1].why.find("NUL"), std::string::npos) << errors[1].why;
    EXPECT_EQ(errors[2].line, 4U);
    EXPECT_EQ(errors[3].line, 5U);
}

// lines() gives each kept pattern in a plain spelling. The expected lists show runs written as
// ranges ("[abcd]" as "[a-d]"), needless escapes dropped ("a\\b" as "ab"), unescaped trailing
// spaces cut, and letters lowered when case is ignored, with a bracket letter given both cases
// ("[B]" as "[Bb]").
TEST(ExclusionPatterns, WritesPatternsBackPlainly)
{
    struct Spelling {
        std::vector<std::string> lines;
        bool ignoreCase;
        std::vector<std::string> written;
    };
    const Spelling spellings[] = {
        {{"# comment", "", "*.tmp", "Thumbs.db", "build/", "!keep.log"},
         false,
         {"*.tmp", "Thumbs.db", "build/", "!keep.log"}},
        {{"a\\b", "\\#x", "\\!x", "trail\\ ", "trail  ", "a\\*"},
         false,
         {"ab", "\\#x", "\\!x", "trail\\ ", "trail", "a\\*"}},
        {{"/a/b/", "/a", "x[/a]"}, false, {"a/b/", "/a", "/x[a]"}},
        {{"[abcd]", "[!a]", "[!/]", "[]-]"}, false, {"[a-d]", "[!a]", "/?", "[\\-\\]]"}},
        {{"a/**", "**/b", "a/**/b", "**\\/b", "/**"}, false, {"a/**", "**/b", "a/**/b", "*/**/b", "/**"}},
        {{"A.TXT", "[B]"}, true, {"a.txt", "[Bb]"}},
    };
    for (const Spelling &spelling : spellings) {
        // The spelling written back from the parsed lines, comments and blanks already gone.
        const std::vector<std::string> written = Parsed(spelling.lines, spelling.ignoreCase).lines();
        EXPECT_EQ(written, spelling.written) << Shown(spelling.lines);
        // Parsing the written spelling must give the same spelling again, so that writing back is
        // stable and loses no meaning.
        EXPECT_EQ(Parsed(written, spelling.ignoreCase).lines(), written) << Shown(spelling.lines);
    }
}

// A list of patterns and a tree to ask git about.
struct GitCase {
    // The lines written as the case folder's .gitignore, in order.
    std::vector<std::string> patterns;
    // Every entry made on disk and asked about, in the order git is asked.
    std::vector<Entry> entries;
};

// `git check-ignore`, each case in a folder of its own with its patterns as the folder's .gitignore, which apply
// from that folder as the list applies from the top of a walked tree. git reports an entry below an ignored folder
// as ignored, which a walk gets by never entering the folder.
class Git
{
public:
    // Why git cannot be asked here, if it cannot.
    static std::optional<std::string> Missing()
    {
#ifdef _WIN32
        // The shell commands below use POSIX redirection and /dev/null, so on Windows the
        // comparison is skipped with this reason.
        return "git is asked from a POSIX shell; the Linux build compares with it";
#else
        // std::system gives a nonzero status when git cannot be run, and all output is thrown
        // away.
        if (std::system("git --version >/dev/null 2>&1") != 0)
            return "git is not installed";
        return std::nullopt;
#endif
    }

    // The repository is made once in the temporary tree and reused by every call to ignored. run
    // fails the test if git init does.
    Git()
    {
        run("git init -q " + quoted(m_temp.path("repo")));
    }

    // git's verdicts on the entries of each case.
    std::vector<std::vector<bool>> ignored(const std::vector<GitCase> &cases, bool ignoreCase)
    {
        // Everything but .git is removed, so the case folders of an earlier call, made with other
        // patterns, cannot answer for this one.
        const std::filesystem::path repo = m_temp.root() / "repo";
        for (const auto &child : std::filesystem::directory_iterator(repo))
            if (child.path().filename() != ".git")
                std::filesystem::remove_all(child.path());
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            // Case i gets folder "repo/c<i>/". substr(5) drops "repo/", so git is asked about
            // paths such as "c3/x/y" relative to the repository.
            const std::string folder = "repo/c" + std::to_string(i) + "/";
            m_temp.makeFolder(folder);
            for (const Entry &entry : cases[i].entries) {
                if (entry.directory)
                    m_temp.makeFolder(folder + entry.path);
                else
                    m_temp.writeFile(folder + entry.path);
                paths.push_back(folder.substr(5) + entry.path);
            }
            std::string gitignore;
            for (const std::string &pattern : cases[i].patterns)
                gitignore += pattern + '\n';
            // Written in binary, so each line ends in '\n' alone and a pattern ending in "\r"
            // reaches git exactly as the table holds it.
            std::ofstream(m_temp.path(folder + ".gitignore"), std::ios::binary) << gitignore;
        }
        // One path per NUL, as --stdin with -z reads them, so paths holding spaces or other odd
        // bytes pass whole.
        std::ofstream input(m_temp.path("paths"), std::ios::binary);
        for (const std::string &path : paths)
            input << path << '\0';
        input.close();
        // core.ignorecase is set for each call. --no-index lets untracked files match, --verbose
        // adds the matching source, line and pattern, --non-matching reports unmatched paths too,
        // and -z separates fields with NULs. Each path thus yields exactly four fields, written to
        // the file read by verdicts.
        run("cd " + quoted(repo.string()) + " && git -c core.ignorecase=" + (ignoreCase ? "true" : "false") +
            " check-ignore --no-index --verbose --non-matching -z --stdin <../paths >../verdicts");
        return verdicts(cases, paths);
    }

private:
    // Wraps a path in single quotes so the shell takes a temporary path with spaces as one word.
    static std::string quoted(const std::string &path)
    {
        return "'" + path + "'";
    }

    void run(const std::string &command)
    {
        // neither the system's nor the user's settings (an excludes file of their own) take part
        const std::string full =
            "GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null " + command + " 2>" + quoted(m_temp.path("errors"));
        // The raw wait status from std::system; on POSIX it is decoded with WIFEXITED and
        // WEXITSTATUS.
        const int status = std::system(full.c_str());
#ifndef _WIN32
        // check-ignore answers 1 when nothing is ignored
        if (WIFEXITED(status) && WEXITSTATUS(status) == 1)
            return;
#endif
        // Any other nonzero status fails the test and shows the command with everything it wrote
        // to standard error.
        if (status != 0) {
            std::ifstream errors(m_temp.path("errors"));
            FAIL() << command << " failed: " << std::string(std::istreambuf_iterator<char>(errors), {});
        }
    }

    // Four fields an entry: source, line, pattern (empty when none matched, "!" first when it includes), path.
    std::vector<std::vector<bool>> verdicts(const std::vector<GitCase> &cases,
                                            const std::vector<std::string> &paths) const
    {
        // Reads back what check-ignore wrote, split at each NUL.
        std::ifstream in(m_temp.path("verdicts"), std::ios::binary);
        std::vector<std::string> fields;
        for (std::string field; std::getline(in, field, '\0');)
            fields.push_back(field);
        // Four fields are expected for each path asked. The resize keeps the indexing below in
        // range even when git wrote fewer, so that a short answer shows up as failures and not as
        // a crash.
        EXPECT_EQ(fields.size(), 4 * paths.size());
        fields.resize(4 * paths.size());
        std::vector<std::vector<bool>> ignored;
        std::size_t next = 0;
        for (const GitCase &c : cases) {
            ignored.emplace_back();
            for (std::size_t i = 0; i < c.entries.size(); ++i, ++next) {
                // The fourth field is the path, which must come back in the order asked, or the
                // verdicts would be given to the wrong entries.
                EXPECT_EQ(fields[4 * next + 3], paths[next]);
                const std::string &pattern = fields[4 * next + 2];
                // An empty pattern field means no line matched. A pattern that begins with "!"
                // means the last match was a negation, so the path is included. Any other pattern
                // means it is ignored.
                ignored.back().push_back(!pattern.empty() && pattern.front() != '!');
            }
        }
        return ignored;
    }

    // Holds the repository and the paths, verdicts and errors files beside it.
    TempTree m_temp;
};

// Each row of the table whose case setting matches becomes a case folder, and all of them go to
// git in one call per setting.
TEST(ExclusionPatterns, GitAgreesWithTheTable)
{
    if (const std::optional<std::string> missing = Git::Missing())
        GTEST_SKIP() << *missing;
    Git git;
    for (const bool ignoreCase : {false, true}) {
        std::vector<const Case *> asked;
        std::vector<GitCase> cases;
        for (const Case &c : kCases) {
            if (c.ignoreCase != ignoreCase)
                continue;
            std::vector<Entry> entries;
            // Every folder above the entry is listed as a folder, so that it is made on disk
            // before the entry inside it. For "x/y/Thumbs.db" these are "x" and "x/y".
            for (std::size_t slash = c.entry.path.find('/'); slash != std::string::npos;
                 slash = c.entry.path.find('/', slash + 1))
                entries.push_back({c.entry.path.substr(0, slash), true});
            entries.push_back(c.entry);
            cases.push_back({c.patterns, entries});
            asked.push_back(&c);
        }
        const std::vector<std::vector<bool>> verdicts = git.ignored(cases, ignoreCase);
        // Only the last verdict of each case, the entry itself, is compared. git already reports
        // entries below an ignored folder as ignored, which matches LeftOut.
        for (std::size_t i = 0; i < asked.size(); ++i)
            EXPECT_EQ(verdicts[i].back(), asked[i]->excluded)
                << asked[i]->entry.path << (ignoreCase ? " (case ignored)" : "") << " with\n"
                << Shown(asked[i]->patterns);
    }
}

// Each rejected pattern is given to git alone over its own tree. Every entry must be included
// except the ones listed in gitMatches.
TEST(ExclusionPatterns, GitMatchesNothingWithWhatIsNotUnderstood)
{
    if (const std::optional<std::string> missing = Git::Missing())
        GTEST_SKIP() << *missing;
    std::vector<GitCase> cases;
    for (const ErrorCase &c : kErrors)
        cases.push_back({{c.pattern}, c.entries});
    // A fresh Git is made for this one call, with case kept as in
    // NamesEachPatternItCannotUnderstand.
    const std::vector<std::vector<bool>> verdicts = Git().ignored(cases, false);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const ErrorCase &c = kErrors[k];
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            const bool expected =
                std::find(c.gitMatches.begin(), c.gitMatches.end(), c.entries[i].path) != c.gitMatches.end();
            EXPECT_EQ(verdicts[k][i], expected) << c.pattern << " on " << c.entries[i].path;
        }
    }
}

// Random trees and pattern lists built from the same pieces, so that patterns often match.
class RandomCase
{
public:
    // The tree is built before the patterns, since the patterns draw on its paths and names. A
    // seed always gives the same tree and 1 to 8 pattern lines, so a failing seed can be run
    // again.
    RandomCase(std::uint32_t seed)
        : m_random(seed)
    {
        addFolder("", 0);
        const int count = pick(1, 8);
        for (int i = 0; i < count; ++i)
            m_patterns.push_back(pattern());
    }

    const std::vector<Entry> &entries() const { return m_entries; }
    const std::vector<std::string> &patterns() const { return m_patterns; }

private:
    // Both bounds are included: pick(1, 3) gives 1, 2 or 3.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    // True for pick results 1 to percent, so chance(25) holds 25 times in 100.
    bool chance(int percent) { return pick(1, 100) <= percent; }

    // A uniformly chosen element of a fixed array, its length taken from the array's type.
    template<typename T, std::size_t n>
    const T &any(const T (&items)[n])
    {
        return items[static_cast<std::size_t>(pick(0, static_cast<int>(n) - 1))];
    }

    // The names cover spaces at either end, wildcard characters, a leading "#" or "!", a
    // backslash, é and É in UTF-8, and the same letters in different cases.
    static constexpr const char *kNames[] = {
        "a",     "b",  "ab",   "ba", "a.txt",        "b.txt", "x.log",  "A",  "B",     "A.TXT",    "x y",      "y ",
        " z",    ".h", "c[1]", "d*", "e?",           "-",     "#f",     "!g", "h\\i",  "\xc3\xa9", "\xc3\x89", "tmp",
        "build", "k]", "~$w",  "w#", "node_modules", "a.b.c", "ab.txt", "AB", "Build", "Ab.Txt",   "x.LOG",
    };

    // Siblings are taken from the front of a shuffled copy of kNames, so no two share a name. The
    // top has 1 to 6 entries and each folder below 1 to 4. Entries at depths 0 to 2 become folders
    // 40 times in 100, so entries at depth 3 are always files. An entry is pushed before its
    // contents.
    void addFolder(const std::string &folder, int depth)
    {
        std::vector<std::string> names(std::begin(kNames), std::end(kNames));
        std::shuffle(names.begin(), names.end(), m_random);
        const int count = pick(1, depth == 0 ? 6 : 4);
        for (int i = 0; i < count; ++i) {
            const std::string path = folder + names[static_cast<std::size_t>(i)];
            const bool directory = depth < 3 && chance(40);
            m_entries.push_back({path, directory});
            if (directory)
                addFolder(path + "/", depth + 1);
        }
    }

    // A fragment taken from the same kinds of names, wildcards, brackets, classes and escapes, so
    // that joined pieces often match names of the tree.
    std::string piece()
    {
        static constexpr const char *kPieces[] = {
            "a",           "b",           "ab",     ".txt",   "x",    "A",    "TXT",    "\xc3\xa9",     "y ",
            "tmp",         "*",           "**",     "?",      "[ab]", "[!a]", "[a-c]",  "[A-C]",        "[^b]",
            "[[:alpha:]]", "[[:upper:]]", "[]a]",   "[\\]k]", "[.-]", "\\*",  "\\?",    "\\[1]",        "\\ ",
            "\\#",         "\\!",         "h\\\\i", "#",      "!",    "[a-]", "[[:al]", "node_modules", "build",
            "~$",          "-",           "ab*",    "*.txt",
        };
        return any(kPieces);
    }

    // A whole component: "**" 15 times in 100, otherwise one to three pieces joined.
    std::string component()
    {
        if (chance(15))
            return "**";
        std::string text;
        for (int n = pick(1, 3); n > 0; --n)
            text += piece();
        return text;
    }

    // A path of the tree, one of its components sometimes made a wildcard.
    std::string pathOfTheTree()
    {
        std::string path = m_entries[static_cast<std::size_t>(pick(0, static_cast<int>(m_entries.size()) - 1))].path;
        if (chance(50)) {
            const std::size_t slash = path.rfind('/');
            path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + (chance(50) ? "*" : "**");
        }
        return path;
    }

    static std::string lowered(std::string text)
    {
        // Each byte goes through std::tolower as an unsigned char, as std::tolower requires.
        for (char &c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }

    // A name of the tree written as a literal, its letters' case sometimes changed.
    std::string literal(const std::string &name)
    {
        std::string text;
        for (std::size_t i = 0; i < name.size(); ++i) {
            char c = name[i];
            if (std::isalpha(static_cast<unsigned char>(c)) && chance(20))
                c = static_cast<char>(c ^ 0x20);
            const bool special = std::string_view("*?[\\").find(c) != std::string_view::npos ||
                (i == 0 && (c == '!' || c == '#')) || (i + 1 == name.size() && c == ' ');
            text += special ? std::string {'\\', c} : std::string(1, c);
        }
        return text;
    }

    // A name of the tree made the kind of pattern the matcher takes a short way with, or a glob close to it.
    std::string fromName()
    {
        // For a top-level entry rfind gives npos, and npos + 1 wraps to 0, so the whole path is
        // taken as the name.
        const Entry &entry = m_entries[static_cast<std::size_t>(pick(0, static_cast<int>(m_entries.size()) - 1))];
        const std::string name = entry.path.substr(entry.path.rfind('/') + 1);
        // The cut runs from 0 to the name's length. For "a.txt" with cut 2, the choices give
        // "a.txt", "a.*", "*txt", "a.*xt", or "a.?xt" and "a.[tx]xt". The std::min calls keep
        // substr in range when the cut is at the end.
        const std::size_t cut = static_cast<std::size_t>(pick(0, static_cast<int>(name.size())));
        switch (pick(0, 4)) {
        case 0:
            return literal(name);
        case 1:
            return literal(name.substr(0, cut)) + "*";
        case 2:
            return "*" + literal(name.substr(cut));
        case 3:
            return literal(name.substr(0, cut)) + "*" + literal(name.substr(std::min(cut + 1, name.size())));
        default:
            // a letter in brackets in lower case: git's brackets never match a capital when case is ignored
            return literal(name.substr(0, cut)) + (chance(50) ? "?" : "[" + lowered(name.substr(cut, 1)) + "x]") +
                literal(name.substr(std::min(cut + 1, name.size())));
        }
    }

    // One line in twenty is a comment or a blank. Otherwise a path of the tree (30 in 100), a
    // name-based glob (30) or a random component (40) is followed 40 times in 100 by one or two
    // more components. It may then take a leading "/", a trailing "/", a leading "!" placed before
    // any "/", and trailing spaces, plain or escaped.
    std::string pattern()
    {
        if (chance(5))
            return chance(50) ? "# a comment" : "";
        const int kind = pick(1, 100);
        std::string text = kind <= 30 ? pathOfTheTree() : kind <= 60 ? fromName() : component();
        for (int more = chance(40) ? pick(1, 2) : 0; more > 0; --more)
            text += "/" + component();
        if (chance(20))
            text = "/" + text;
        if (chance(25))
            text += "/";
        if (chance(25))
            text = "!" + text;
        if (chance(10))
            text += chance(50) ? "  " : "\\ ";
        return text;
    }

    // Every draw comes from this one generator, so the order of calls in the constructor fixes
    // what a seed gives.
    std::mt19937 m_random;
    std::vector<Entry> m_entries;
    std::vector<std::string> m_patterns;
};

// Only the lines that can be understood, which is most of them.
std::vector<std::string> Understood(const std::vector<std::string> &lines)
{
    // Each line is parsed alone, so one line's error cannot drop another. The lines kept are
    // passed to Parsed, which fails on any error.
    std::vector<std::string> kept;
    for (const std::string &line : lines)
        if (Errors({line}).empty())
            kept.push_back(line);
    return kept;
}

TEST(ExclusionPatterns, GitAgreesOnRandomTrees)
{
    if (const std::optional<std::string> missing = Git::Missing())
        GTEST_SKIP() << *missing;
    Git git;
    // Counted across both settings. After five, no further cases are checked, so that a broad
    // fault does not flood the output.
    int mismatches = 0;
    for (const bool ignoreCase : {false, true}) {
        std::vector<GitCase> cases;
        // Even seeds keep case and odd ones ignore it; the bool gives a start of 0 or 1. That
        // makes 300 cases per setting, all asked of git in one call.
        for (std::uint32_t seed = ignoreCase; seed < 600; seed += 2) {
            const RandomCase random(seed);
            cases.push_back({Understood(random.patterns()), random.entries()});
        }
        const std::vector<std::vector<bool>> verdicts = git.ignored(cases, ignoreCase);
        for (std::size_t k = 0; k < cases.size() && mismatches < 5; ++k) {
            const ExclusionPatterns patterns = Parsed(cases[k].patterns, ignoreCase);
            for (std::size_t i = 0; i < cases[k].entries.size(); ++i) {
                const Entry &entry = cases[k].entries[i];
                if (LeftOut(patterns, entry) == verdicts[k][i])
                    continue;
                // Case k was made from seed 2k plus the setting, so the printed seed rebuilds its
                // tree and patterns.
                ADD_FAILURE() << "seed " << 2 * k + ignoreCase << (ignoreCase ? " (case ignored)" : "") << ": git says "
                              << (verdicts[k][i] ? "excluded" : "included") << " for " << entry.path
                              << (entry.directory ? "/" : "") << " with\n"
                              << Shown(cases[k].patterns);
                ++mismatches;
                // Only the first mismatching entry of a case is reported.
                break;
            }
        }
    }
}

} // namespace
} // namespace tarnwick
