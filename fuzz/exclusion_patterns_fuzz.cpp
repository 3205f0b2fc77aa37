// The exclusion patterns the user types (gitignore syntax). Input: one pattern a line; each line is also a path
// to ask about ("a/b", a trailing '/' for a folder). The compiled matcher is checked against a plain reading of
// the syntax that interprets the text as it stands, so that its short ways (literal names, suffixes, the index by
// last byte, the spelling it writes back) must agree with it.

#include "fuzz_input.h"

#include "core/exclude/exclusion_patterns.h"

#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

using namespace tarnwick;
using namespace tarnwick::fuzz;

namespace {

// Enough lines for more rules than one word of the matcher's index holds; the plain reading, slow on long text,
// is asked only about short inputs and the first lines.
constexpr std::size_t kMostLines = 160;
constexpr std::size_t kMostQueried = 24;
constexpr std::size_t kLongestReferenced = 512;

bool InRange(unsigned char c, unsigned char low, unsigned char high)
{
    return c >= low && c <= high;
}

unsigned char Lower(unsigned char c)
{
    return InRange(c, 'A', 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

unsigned char OtherCase(unsigned char c)
{
    return InRange(c, 'A', 'Z') || InRange(c, 'a', 'z') ? static_cast<unsigned char>(c ^ 0x20) : c;
}

std::optional<bool> InNamedClass(std::string_view name, unsigned char c)
{
    const bool alpha = InRange(c, 'A', 'Z') || InRange(c, 'a', 'z');
    const bool digit = InRange(c, '0', '9');
    const bool graph = InRange(c, '!', '~');
    if (name == "alnum")
        return alpha || digit;
    if (name == "alpha")
        return alpha;
    if (name == "blank")
        return c == ' ' || c == '\t';
    if (name == "cntrl")
        return c < ' ' || c == 127;
    if (name == "digit")
        return digit;
    if (name == "graph")
        return graph;
    if (name == "lower")
        return InRange(c, 'a', 'z');
    if (name == "print")
        return graph || c == ' ';
    if (name == "punct")
        return graph && !alpha && !digit;
    if (name == "space")
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    if (name == "upper")
        return InRange(c, 'A', 'Z');
    if (name == "xdigit")
        return digit || InRange(c, 'a', 'f') || InRange(c, 'A', 'F');
    return std::nullopt;
}

// One pattern read straight from its line, and matched by walking its text.
class Reference
{
public:
    static std::optional<Reference> Read(std::string_view line)
    {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            return std::nullopt;
        line = trimmed(line);
        if (line.empty())
            return std::nullopt;
        Reference pattern;
        pattern.m_negated = line.front() == '!';
        line.remove_prefix(pattern.m_negated ? 1 : 0);
        pattern.m_foldersOnly = !line.empty() && line.back() == '/';
        line.remove_suffix(pattern.m_foldersOnly ? 1 : 0);
        pattern.m_path = line.find('/') != std::string_view::npos;
        if (pattern.m_path && line.front() == '/')
            line.remove_prefix(1);
        pattern.m_text = line;
        return pattern;
    }

    bool negated() const { return m_negated; }

    bool matches(std::string_view path, bool directory, bool ignoreCase) const
    {
        if (m_foldersOnly && !directory)
            return false;
        const std::string_view text = m_path ? path : path.substr(path.rfind('/') + 1);
        // one buffer for every match: most end at the first byte, and allocating would cost more than matching
        static std::vector<signed char> known;
        known.assign((m_text.size() + 1) * (text.size() + 1), -1);
        Match match {m_text, text, m_path, ignoreCase, known};
        return match.at(0, 0);
    }

private:
    // Spaces at the end go, but one escaped and what comes before it.
    static std::string_view trimmed(std::string_view line)
    {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\\') {
                if (++i == line.size())
                    return line;
                kept = i + 1;
            } else if (line[i] != ' ') {
                kept = i + 1;
            }
        }
        return line.substr(0, kept);
    }

    struct Match {
        std::string_view pattern;
        std::string_view text;
        bool path;
        bool ignoreCase;
        std::vector<signed char> &known;

        bool same(unsigned char a, unsigned char b) const { return ignoreCase ? Lower(a) == Lower(b) : a == b; }

        bool at(std::size_t p, std::size_t t)
        {
            signed char &memo = known[p * (text.size() + 1) + t];
            if (memo < 0)
                memo = step(p, t) ? 1 : 0;
            return memo == 1;
        }

        bool step(std::size_t p, std::size_t t)
        {
            if (p == pattern.size())
                return t == text.size();
            if (pattern[p] == '*')
                return stars(p, t);
            if (t == text.size())
                return false;
            const auto c = static_cast<unsigned char>(text[t]);
            // in a path, only a slash matches a slash
            if ((pattern[p] == '?' || pattern[p] == '[') && path && c == '/')
                return false;
            if (pattern[p] == '?')
                return at(p + 1, t + 1);
            if (pattern[p] == '[') {
                std::size_t end = p;
                return bracket(end, c) && at(end, t + 1);
            }
            if (pattern[p] == '\\')
                return p + 1 < pattern.size() && same(static_cast<unsigned char>(pattern[p + 1]), c) &&
                    at(p + 2, t + 1);
            return same(static_cast<unsigned char>(pattern[p]), c) && at(p + 1, t + 1);
        }

        // git: two stars or more between slashes (or the ends) cross folders, and `**/` may also match nothing,
        // slash included; any other star stops at a slash.
        bool stars(std::size_t p, std::size_t t)
        {
            const std::size_t q = std::min(pattern.find_first_not_of('*', p), pattern.size());
            const bool before = p == 0 || pattern[p - 1] == '/';
            const bool after = q == pattern.size() || pattern[q] == '/' ||
                (pattern[q] == '\\' && q + 1 < pattern.size() && pattern[q + 1] == '/');
            const bool crosses = !path || (q - p >= 2 && before && after);
            if (path && crosses && q < pattern.size() && pattern[q] == '/' && at(q + 1, t))
                return true;
            for (std::size_t k = t;; ++k) {
                if (at(q, k))
                    return true;
                if (k == text.size() || (!crosses && text[k] == '/'))
                    return false;
            }
        }

        bool member(unsigned char c, unsigned char low, unsigned char high) const
        {
            return InRange(c, low, high) || (ignoreCase && InRange(OtherCase(c), low, high));
        }

        // Reads the brackets at p, leaving p past them; false as well for brackets that cannot be read.
        bool bracket(std::size_t &p, unsigned char c) const
        {
            const std::size_t n = pattern.size();
            std::size_t i = p + 1;
            const bool negated = i < n && (pattern[i] == '!' || pattern[i] == '^');
            i += negated ? 1 : 0;
            bool matched = false;
            int previous = -1;
            for (bool first = true;; first = false) {
                if (i >= n)
                    return false;
                auto m = static_cast<unsigned char>(pattern[i]);
                if (m == ']' && !first)
                    break;
                if (m == '\\') {
                    if (++i >= n)
                        return false;
                    m = static_cast<unsigned char>(pattern[i]);
                } else if (m == '-' && previous >= 0 && i + 1 < n && pattern[i + 1] != ']') {
                    i += 1 + (pattern[i + 1] == '\\');
                    // git reads a range backwards as its first member; the matcher refuses it
                    if (i >= n || static_cast<unsigned char>(pattern[i]) < previous)
                        return false;
                    matched |= member(c, static_cast<unsigned char>(previous), static_cast<unsigned char>(pattern[i]));
                    previous = -1;
                    ++i;
                    continue;
                } else if (m == '[' && i + 1 < n && pattern[i + 1] == ':') {
                    const std::size_t close = pattern.find(']', i + 2);
                    if (close == std::string_view::npos)
                        return false;
                    if (close > i + 2 && pattern[close - 1] == ':') {
                        const std::string_view name = pattern.substr(i + 2, close - 1 - (i + 2));
                        const std::optional<bool> in = InNamedClass(name, c);
                        const std::optional<bool> otherIn = InNamedClass(name, OtherCase(c));
                        if (!in)
                            return false;
                        matched |= *in || (ignoreCase && *otherIn);
                        previous = -1;
                        i = close + 1;
                        continue;
                    }
                }
                matched |= member(c, m, m);
                previous = m;
                ++i;
            }
            p = i + 1;
            return matched != negated;
        }
    };

    std::string_view m_text;
    bool m_negated = false;
    bool m_foldersOnly = false;
    bool m_path = false;
};

struct Query {
    std::string folder; // ending with '/', or empty
    std::string name;
    bool directory;
    std::string path;
};

std::string Cased(std::string text, bool upper)
{
    for (char &c : text)
        if (InRange(static_cast<unsigned char>(c), upper ? 'a' : 'A', upper ? 'z' : 'Z'))
            c = static_cast<char>(c ^ 0x20);
    return text;
}

// Each line read as a path (empty components dropped), as a file and as a folder, in its own case and both others.
std::vector<Query> Queries(const std::vector<std::string> &lines)
{
    std::vector<Query> queries;
    for (const std::string &line : lines) {
        if (line.find('\0') != std::string::npos)
            continue;
        std::vector<std::string> components;
        for (std::size_t from = 0; from <= line.size();) {
            const std::size_t slash = std::min(line.find('/', from), line.size());
            const std::string component = line.substr(from, slash - from);
            // a walk meets no empty name, nor "." or ".."
            if (!component.empty() && component != "." && component != "..")
                components.push_back(component);
            from = slash + 1;
        }
        if (components.empty())
            continue;
        std::string folder;
        for (std::size_t i = 0; i + 1 < components.size(); ++i)
            folder += components[i] + '/';
        for (const bool directory : {false, true})
            for (const int casing : {0, 1, 2})
                queries.push_back({casing == 0 ? folder : Cased(folder, casing == 1),
                                   casing == 0 ? components.back() : Cased(components.back(), casing == 1),
                                   directory,
                                   {}});
    }
    for (Query &query : queries)
        query.path = query.folder + query.name;
    return queries;
}

std::string Joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += Escaped(line) + "\n";
    return text;
}

std::variant<ExclusionPatterns, std::vector<PatternError>> Parsed(const std::vector<std::string> &lines,
                                                                  bool ignoreCase)
{
    try {
        return ExclusionPatterns::Parse(lines, ignoreCase);
    } catch (...) {
        Fail("Parse never throws", Joined(lines));
    }
}

// Require with the detail written only when the property breaks: writing it costs more than the checks.
template<typename Detail>
void Check(bool holds, std::string_view what, const Detail &detail)
{
    if (!holds)
        Fail(what, detail());
}

std::string Detail(const std::vector<std::string> &lines, const Query &query, bool ignoreCase)
{
    return Joined(lines) + "path " + Escaped(query.path) + (query.directory ? " (folder)" : " (file)") +
        (ignoreCase ? ", case ignored" : "");
}

// Every line not understood is named, with the reason it gets alone, and no other; and read plainly, such a line
// matches nothing (git ignores it silently, but for a NUL, where it cuts the line).
void CheckErrors(const std::vector<std::string> &lines, const std::vector<PatternError> &errors,
                 const std::vector<Query> &queries, bool referenced)
{
    std::vector<PatternError> alone;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto single = Parsed({lines[i]}, false);
        const auto *error = std::get_if<std::vector<PatternError>>(&single);
        if (!error)
            continue;
        Check(error->size() == 1 && error->front().line == 1 && !error->front().why.empty(),
              "a line alone is named once as line 1, with a reason", [&] { return Escaped(lines[i]); });
        alone.push_back({i + 1, error->front().why});
        const std::optional<Reference> pattern = Reference::Read(lines[i]);
        if (!referenced || !pattern || lines[i].find('\0') != std::string::npos)
            continue;
        for (const Query &query : queries)
            Check(!pattern->matches(query.path, query.directory, false), "a line not understood matches nothing",
                  [&] { return Detail({lines[i]}, query, false); });
    }
    Check(errors == alone, "the errors of a list are those of its lines, in order", [&] { return Joined(lines); });
}

bool ReferenceExcludes(const std::vector<Reference> &references, const Query &query, bool ignoreCase)
{
    for (std::size_t i = references.size(); i-- > 0;)
        if (references[i].matches(query.path, query.directory, ignoreCase))
            return !references[i].negated();
    return false;
}

void CheckVerdicts(const std::vector<std::string> &lines, const ExclusionPatterns &patterns, bool ignoreCase,
                   const std::vector<Query> &queries, bool referenced)
{
    std::vector<Reference> references;
    for (const std::string &line : lines)
        if (std::optional<Reference> reference = Reference::Read(line))
            references.push_back(*reference);
    Check(patterns.empty() == references.empty(), "no patterns only when every line is blank or a comment",
          [&] { return Joined(lines); });

    const std::vector<std::string> written = patterns.lines();
    const auto parsedAgain = Parsed(written, ignoreCase);
    const auto *again = std::get_if<ExclusionPatterns>(&parsedAgain);
    Check(again != nullptr, "the patterns as written back are understood", [&] { return Joined(written); });
    Check(again->lines() == written, "writing back is stable", [&] { return Joined(written); });

    for (std::size_t k = 0; k < queries.size(); ++k) {
        const Query &query = queries[k];
        const bool verdict = patterns.excluded(query.folder, query.name, query.directory);
        if (referenced)
            Check(verdict == ReferenceExcludes(references, query, ignoreCase), "the plain reading agrees",
                  [&] { return Detail(lines, query, ignoreCase); });
        Check(again->excluded(query.folder, query.name, query.directory) == verdict,
              "the patterns written back give the same verdicts", [&] { return Detail(written, query, ignoreCase); });
        // the three casings of a path follow each other
        const Query &asWritten = queries[k - k % 3];
        if (ignoreCase)
            Check(verdict == patterns.excluded(asWritten.folder, asWritten.name, query.directory),
                  "with case ignored a path's verdict does not depend on its case",
                  [&] { return Detail(lines, query, true); });
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const Lines input(AsText(data, size));
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < input.size() && i < kMostLines; ++i)
        lines.emplace_back(input[i]);
    const std::vector<Query> queries =
        Queries(std::vector<std::string>(lines.begin(), lines.begin() + std::min(lines.size(), kMostQueried)));
    const bool referenced = size <= kLongestReferenced;
    for (const bool ignoreCase : {false, true}) {
        const auto parsed = Parsed(lines, ignoreCase);
        if (const auto *errors = std::get_if<std::vector<PatternError>>(&parsed)) {
            if (!ignoreCase)
                CheckErrors(lines, *errors, queries, referenced);
            continue;
        }
        CheckVerdicts(lines, std::get<ExclusionPatterns>(parsed), ignoreCase, queries, referenced);
    }
    return 0;
}
