#include "core/exclude/pattern_compiler.h"

#include "core/exclude/bracket_set.h"

#include <algorithm>
#include <utility>

namespace tarnwick::pattern {

namespace {

// Trailing blanks are dropped unless a backslash escapes one; git drops spaces only, not tabs.
std::string_view WithoutTrailingBlanks(std::string_view line)
{
    std::optional<std::size_t> blanks;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == ' ') {
            if (!blanks)
                blanks = i;
            continue;
        }
        if (line[i] == '\\' && ++i == line.size())
            return line;
        blanks.reset();
    }
    return blanks ? line.substr(0, *blanks) : line;
}

bool IsSeparator(std::string_view body, std::size_t i)
{
    return body[i] == '/' || (body[i] == '\\' && i + 1 < body.size() && body[i + 1] == '/');
}

// git takes each of these without a word and then matches nothing with it (a NUL it takes for the end of the
// line); here the user is told, since a pattern that silently does nothing is worse than one that cannot be saved.
constexpr std::string_view kNul = "holds a NUL character, which no name holds";
constexpr std::string_view kNothing = "names nothing";
constexpr std::string_view kLoneBackslash = "ends with a backslash that escapes nothing (\\\\ is a backslash)";
constexpr std::string_view kEmptyFolder = "two slashes in a row name a folder without a name";
constexpr std::string_view kDots = "no path holds a folder . or ..; a leading / anchors a pattern to the top";

// The walk never meets "." or "..": such a component, written as one, could only be a misunderstanding.
std::optional<std::string> Problem(const Component &component)
{
    if (component.anyFolders)
        return std::nullopt;
    if (component.tokens.empty())
        return std::string(kEmptyFolder);
    const bool dots = component.tokens.size() <= 2 &&
        std::all_of(component.tokens.begin(), component.tokens.end(),
                    [](const Token &token) { return token.kind == TokenKind::Literal && token.byte == '.'; });
    return dots ? std::optional<std::string>(kDots) : std::nullopt;
}

} // namespace

PatternCompiler::Result PatternCompiler::compile(std::string_view line)
{
    // a text with CR LF line ends split at the line feeds, as git reads such a file
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.empty() || line.front() == '#')
        return std::monostate {};
    line = WithoutTrailingBlanks(line);
    if (line.empty())
        return std::monostate {};
    if (line.find('\0') != std::string_view::npos)
        return std::string(kNul);
    Rule rule;
    if (line.front() == '!') {
        rule.negated = true;
        line.remove_prefix(1);
    }
    if (!line.empty() && line.back() == '/') {
        rule.foldersOnly = true;
        line.remove_suffix(1);
    }
    // A slash anywhere but at the end, even inside brackets, anchors the pattern, as in git.
    m_path = line.find('/') != std::string_view::npos;
    if (m_path && line.front() == '/')
        line.remove_prefix(1);
    if (line.empty())
        return std::string(kNothing);
    if (std::optional<std::string> error = readComponents(line, rule.components))
        return std::move(*error);
    classify(rule);
    return rule;
}

std::optional<std::string> PatternCompiler::readComponents(std::string_view body, std::vector<Component> &components)
{
    components.emplace_back();
    for (std::size_t i = 0; i < body.size();) {
        if (IsSeparator(body, i)) {
            if (components.back().tokens.empty() && !components.back().anyFolders)
                return std::string(kEmptyFolder);
            i += body[i] == '/' ? 1 : 2;
            components.emplace_back();
        } else if (std::optional<std::string> error = readToken(body, i, components)) {
            return error;
        }
    }
    for (const Component &component : components)
        if (std::optional<std::string> error = Problem(component))
            return error;
    return std::nullopt;
}

std::optional<std::string> PatternCompiler::readToken(std::string_view body, std::size_t &i,
                                                      std::vector<Component> &components)
{
    std::vector<Token> &tokens = components.back().tokens;
    switch (body[i]) {
    case '*':
        readStars(body, i, components);
        return std::nullopt;
    case '?':
        tokens.push_back({TokenKind::AnyByte, 0, 0});
        ++i;
        return std::nullopt;
    case '[':
        return ReadBracketSet(body, i, m_ignoreCase, m_sets, tokens);
    case '\\':
        if (i + 1 == body.size())
            return std::string(kLoneBackslash);
        ++i;
        [[fallthrough]];
    default:
        tokens.push_back({TokenKind::Literal, folded(static_cast<unsigned char>(body[i])), 0});
        ++i;
        return std::nullopt;
    }
}

// A run of two stars or more that makes a whole component of a path pattern matches any number of folders;
// anywhere else a run is one star. A trailing `**` matches only what lies below, so at least one component,
// and so does a `**` before an escaped slash, which git does not let match no folders.
void PatternCompiler::readStars(std::string_view body, std::size_t &i, std::vector<Component> &components)
{
    const std::size_t end = body.find_first_not_of('*', i);
    const std::size_t after = end == std::string_view::npos ? body.size() : end;
    const bool atEnd = after == body.size();
    const bool whole = components.back().tokens.empty() && (atEnd || IsSeparator(body, after));
    const bool anyFolders = m_path && whole && after - i >= 2;
    i = after;
    if (!anyFolders) {
        components.back().tokens.push_back({TokenKind::Star, 0, 0});
        return;
    }
    if (!atEnd && body[after] == '/') {
        // `**/`: none or more folders, and the slash is its own
        components.back().anyFolders = true;
        ++i;
        components.emplace_back();
        return;
    }
    components.back().tokens.push_back({TokenKind::Star, 0, 0});
    components.push_back({true, {}});
    if (!atEnd) {
        i += 2;
        components.emplace_back();
    }
}

void PatternCompiler::classify(Rule &rule) const
{
    if (m_path) {
        rule.kind = RuleKind::Path;
        return;
    }
    const std::vector<Token> &tokens = rule.components.front().tokens;
    const auto literal = [](const Token &token) { return token.kind == TokenKind::Literal; };
    const bool leadingStar = tokens.front().kind == TokenKind::Star;
    const bool trailingStar = tokens.back().kind == TokenKind::Star;
    const std::size_t from = leadingStar ? 1 : 0;
    const std::size_t to = tokens.size() - (trailingStar && !leadingStar ? 1 : 0);
    if (!std::all_of(tokens.begin() + static_cast<std::ptrdiff_t>(from),
                     tokens.begin() + static_cast<std::ptrdiff_t>(to), literal))
        return;
    rule.kind = leadingStar ? RuleKind::NameSuffix : trailingStar ? RuleKind::NamePrefix : RuleKind::Name;
    for (std::size_t k = from; k < to; ++k)
        rule.literal += static_cast<char>(tokens[k].byte);
    rule.components.clear();
}

} // namespace tarnwick::pattern
