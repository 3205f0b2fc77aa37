#include "core/exclude/exclusion_patterns.h"

#include "core/text/paths.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <utility>

namespace tarnwick {

namespace {

using ByteSet = std::array<std::uint64_t, 4>;

constexpr ByteSet kAllBytes = {~std::uint64_t {0}, ~std::uint64_t {0}, ~std::uint64_t {0}, ~std::uint64_t {0}};

bool Has(const ByteSet &set, unsigned char byte)
{
    return (set[byte >> 6] >> (byte & 63)) & 1;
}

void Add(ByteSet &set, unsigned char byte)
{
    set[byte >> 6] |= std::uint64_t {1} << (byte & 63);
}

void Remove(ByteSet &set, unsigned char byte)
{
    set[byte >> 6] &= ~(std::uint64_t {1} << (byte & 63));
}

bool InRange(unsigned char byte, unsigned char low, unsigned char high)
{
    return byte >= low && byte <= high;
}

unsigned char Lower(unsigned char byte)
{
    return InRange(byte, 'A', 'Z') ? static_cast<unsigned char>(byte + 32) : byte;
}

// The POSIX classes as git's matcher knows them: ASCII only, and git's own blank and space (no \v, no \f).
bool InClass(std::string_view name, unsigned char c, bool &known)
{
    const bool upper = InRange(c, 'A', 'Z');
    const bool lower = InRange(c, 'a', 'z');
    const bool digit = InRange(c, '0', '9');
    const bool graph = InRange(c, 0x21, 0x7E);
    known = true;
    if (name == "alnum")
        return upper || lower || digit;
    if (name == "alpha")
        return upper || lower;
    if (name == "blank")
        return c == ' ' || c == '\t';
    if (name == "cntrl")
        return c < 0x20 || c == 0x7F;
    if (name == "digit")
        return digit;
    if (name == "graph")
        return graph;
    if (name == "lower")
        return lower;
    if (name == "print")
        return graph || c == ' ';
    if (name == "punct")
        return graph && !upper && !lower && !digit;
    if (name == "space")
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    if (name == "upper")
        return upper;
    if (name == "xdigit")
        return digit || InRange(c, 'a', 'f') || InRange(c, 'A', 'F');
    known = false;
    return false;
}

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

std::string Quoted(unsigned char byte)
{
    return std::string(1, '\'') + static_cast<char>(byte) + '\'';
}

// git takes each of these without a word and then matches nothing with it (a NUL it takes for the end of the
// line); here the user is told, since a pattern that silently does nothing is worse than one that cannot be saved.
constexpr std::string_view kNul = "holds a NUL character, which no name holds";
constexpr std::string_view kNothing = "names nothing";
constexpr std::string_view kLoneBackslash = "ends with a backslash that escapes nothing (\\\\ is a backslash)";
constexpr std::string_view kUnclosed = "a [ is never closed by a ]";
constexpr std::string_view kEmptySet = "the brackets match no character a name can hold";
constexpr std::string_view kEmptyFolder = "two slashes in a row name a folder without a name";
constexpr std::string_view kDots = "no path holds a folder . or ..; a leading / anchors a pattern to the top";

} // namespace

// Turns one line into a rule.
class ExclusionPatterns::Compiler
{
public:
    Compiler(std::vector<ByteSet> &sets, bool ignoreCase)
        : m_sets(sets)
        , m_ignoreCase(ignoreCase)
    {
    }

    // No rule for a blank line or a comment; the reason for a line that cannot be understood.
    using Result = std::variant<std::monostate, Rule, std::string>;

    Result compile(std::string_view line)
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

private:
    std::optional<std::string> readComponents(std::string_view body, std::vector<Component> &components)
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
            if (std::optional<std::string> error = problem(component))
                return error;
        return std::nullopt;
    }

    std::optional<std::string> readToken(std::string_view body, std::size_t &i, std::vector<Component> &components)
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
            return readSet(body, i, tokens);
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
    void readStars(std::string_view body, std::size_t &i, std::vector<Component> &components)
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

    // Brackets read as git reads them: `]` first is a member, `-` makes a range only between two members, `\`
    // escapes, and [:name:] is a class.
    std::optional<std::string> readSet(std::string_view body, std::size_t &i, std::vector<Token> &tokens)
    {
        const std::size_t n = body.size();
        ByteSet set {};
        ++i;
        const bool negated = i < n && (body[i] == '!' || body[i] == '^');
        if (negated)
            ++i;
        int previous = -1; // the last single member, which a following '-' turns into a range
        for (bool first = true;; first = false) {
            if (i >= n)
                return std::string(kUnclosed);
            auto c = static_cast<unsigned char>(body[i]);
            if (c == ']' && !first) {
                ++i;
                break;
            }
            if (c == '\\') {
                if (++i == n)
                    return std::string(kUnclosed);
                c = static_cast<unsigned char>(body[i]);
            } else if (c == '-' && previous >= 0 && i + 1 < n && body[i + 1] != ']') {
                if (std::optional<std::string> error = readRange(body, i, static_cast<unsigned char>(previous), set))
                    return error;
                previous = -1;
                continue;
            } else if (c == '[' && i + 1 < n && body[i + 1] == ':') {
                const std::size_t close = body.find(']', i + 2);
                if (close == std::string_view::npos)
                    return std::string(kUnclosed);
                if (close > i + 2 && body[close - 1] == ':') {
                    if (std::optional<std::string> error = addClass(body.substr(i + 2, close - 1 - (i + 2)), set))
                        return error;
                    previous = -1;
                    i = close + 1;
                    continue;
                }
                // no ":]": the '[' is a member like any other
            }
            Add(set, c);
            previous = c;
            ++i;
        }
        return addSet(set, negated, tokens);
    }

    // A range reversed is an error: git reduces it to its first member, which cannot be what was meant.
    std::optional<std::string> readRange(std::string_view body, std::size_t &i, unsigned char first, ByteSet &set)
    {
        ++i;
        if (body[i] == '\\' && ++i == body.size())
            return std::string(kUnclosed);
        const auto last = static_cast<unsigned char>(body[i]);
        ++i;
        if (last < first)
            return "the range " + Quoted(first) + " to " + Quoted(last) + " runs backwards";
        for (unsigned byte = first; byte <= last; ++byte)
            Add(set, static_cast<unsigned char>(byte));
        return std::nullopt;
    }

    // An unknown class makes git's matcher give up on the whole pattern.
    static std::optional<std::string> addClass(std::string_view name, ByteSet &set)
    {
        bool known = true;
        for (unsigned byte = 0; byte < 256 && known; ++byte)
            if (InClass(name, static_cast<unsigned char>(byte), known))
                Add(set, static_cast<unsigned char>(byte));
        if (!known)
            return "[:" + std::string(name) + ":] is not a class of characters";
        return std::nullopt;
    }

    // With case ignored a letter stands for both its cases, before a '!' leaves them both out. No name holds
    // NUL, and brackets never match a slash, so a set of only those matches nothing.
    std::optional<std::string> addSet(ByteSet set, bool negated, std::vector<Token> &tokens)
    {
        if (m_ignoreCase)
            for (unsigned char letter = 'a'; letter <= 'z'; ++letter)
                if (Has(set, letter) || Has(set, static_cast<unsigned char>(letter - 32))) {
                    Add(set, letter);
                    Add(set, static_cast<unsigned char>(letter - 32));
                }
        if (negated)
            for (std::uint64_t &word : set)
                word = ~word;
        Remove(set, 0);
        Remove(set, '/');
        if (set == ByteSet {})
            return std::string(kEmptySet);
        tokens.push_back({TokenKind::Set, 0, static_cast<std::uint32_t>(m_sets.size())});
        m_sets.push_back(set);
        return std::nullopt;
    }

    // The walk never meets "." or "..": such a component, written as one, could only be a misunderstanding.
    static std::optional<std::string> problem(const Component &component)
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

    void classify(Rule &rule) const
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

    unsigned char folded(unsigned char byte) const { return m_ignoreCase ? Lower(byte) : byte; }

    std::vector<ByteSet> &m_sets;
    bool m_ignoreCase;
    bool m_path = false;
};

std::variant<ExclusionPatterns, std::vector<PatternError>>
ExclusionPatterns::Parse(const std::vector<std::string> &lines, bool ignoreCase)
{
    ExclusionPatterns patterns;
    patterns.m_ignoreCase = ignoreCase;
    Compiler compiler(patterns.m_sets, ignoreCase);
    std::vector<PatternError> errors;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Compiler::Result result = compiler.compile(lines[i]);
        if (std::string *why = std::get_if<std::string>(&result))
            errors.push_back({i + 1, std::move(*why)});
        else if (Rule *rule = std::get_if<Rule>(&result))
            patterns.m_rules.push_back(std::move(*rule));
    }
    if (!errors.empty())
        return errors;
    patterns.index();
    return patterns;
}

void ExclusionPatterns::index()
{
    m_words = (m_rules.size() + 63) / 64;
    m_candidates.assign(768 * m_words, 0);
    for (std::size_t r = 0; r < m_rules.size(); ++r) {
        const ByteSet first = edgeBytes(m_rules[r], false);
        const ByteSet last = edgeBytes(m_rules[r], true);
        const std::uint64_t bit = std::uint64_t {1} << (r % 64);
        for (unsigned byte = 0; byte < 256; ++byte) {
            const std::size_t word = r / 64;
            if (Has(first, static_cast<unsigned char>(byte)))
                m_candidates[(512 + byte) * m_words + word] |= bit;
            if (!Has(last, static_cast<unsigned char>(byte)))
                continue;
            m_candidates[(256 + byte) * m_words + word] |= bit;
            if (!m_rules[r].foldersOnly)
                m_candidates[byte * m_words + word] |= bit;
        }
    }
}

// The bytes a name can begin or end with when the rule matches it (folded when case is ignored).
ExclusionPatterns::ByteSet ExclusionPatterns::edgeBytes(const Rule &rule, bool last) const
{
    ByteSet bytes {};
    const bool literal =
        rule.kind == RuleKind::Name || rule.kind == (last ? RuleKind::NameSuffix : RuleKind::NamePrefix);
    if (literal && !rule.literal.empty()) {
        Add(bytes, static_cast<unsigned char>(last ? rule.literal.back() : rule.literal.front()));
        return bytes;
    }
    if (rule.kind != RuleKind::NameGlob && rule.kind != RuleKind::Path)
        return kAllBytes;
    const Component &name = rule.components.back();
    if (name.anyFolders)
        return kAllBytes;
    const Token &edge = last ? name.tokens.back() : name.tokens.front();
    if (edge.kind == TokenKind::Set)
        return m_sets[edge.set];
    if (edge.kind != TokenKind::Literal)
        return kAllBytes;
    Add(bytes, edge.byte);
    return bytes;
}

bool ExclusionPatterns::lastMatchExcludes(std::string_view relativeDirectory, std::string_view name,
                                          bool directory) const
{
    if (name.empty())
        return false;
    const std::size_t lastRow = (directory ? 256 : 0) + folded(static_cast<unsigned char>(name.back()));
    const std::uint64_t *byLast = m_candidates.data() + lastRow * m_words;
    const std::uint64_t *byFirst =
        m_candidates.data() + (512 + folded(static_cast<unsigned char>(name.front()))) * m_words;
    // the last rule that matches decides
    for (std::size_t w = m_words; w-- > 0;) {
        for (std::uint64_t bits = byLast[w] & byFirst[w]; bits != 0;) {
            const int bit = 63 - std::countl_zero(bits);
            bits &= ~(std::uint64_t {1} << bit);
            const Rule &rule = m_rules[w * 64 + static_cast<std::size_t>(bit)];
            if (matches(rule, relativeDirectory, name))
                return !rule.negated;
        }
    }
    return false;
}

bool ExclusionPatterns::matches(const Rule &rule, std::string_view relativeDirectory, std::string_view name) const
{
    const std::size_t size = rule.literal.size();
    switch (rule.kind) {
    case RuleKind::Name:
        return name.size() == size && sameBytes(name, rule.literal);
    case RuleKind::NameSuffix:
        return name.size() >= size && sameBytes(name.substr(name.size() - size), rule.literal);
    case RuleKind::NamePrefix:
        return name.size() >= size && sameBytes(name.substr(0, size), rule.literal);
    case RuleKind::NameGlob:
        return matchesGlob(rule.components.front().tokens, name);
    case RuleKind::Path:
        return matchesPath(rule.components, relativeDirectory, name);
    }
    return false;
}

// The components of the path one after the other, a `**` standing for any number of them. Like a `*` in a
// name, only the last `**` met needs to be tried again with one more component.
bool ExclusionPatterns::matchesPath(const std::vector<Component> &components, std::string_view relativeDirectory,
                                    std::string_view name) const
{
    // offsets into relativeDirectory; its size stands for the name, and one more for the end of the path
    const std::size_t nameAt = relativeDirectory.size();
    const auto end = [&](std::size_t at) { return std::min(relativeDirectory.find(kSeparator, at), nameAt); };
    const auto next = [&](std::size_t at) { return at == nameAt ? nameAt + 1 : std::min(end(at) + 1, nameAt); };
    const auto component = [&](std::size_t at) {
        return at == nameAt ? name : relativeDirectory.substr(at, end(at) - at);
    };
    std::size_t c = 0;
    std::size_t at = 0;
    std::optional<std::size_t> retryComponent;
    std::size_t retryAt = 0;
    while (at <= nameAt) {
        if (c < components.size() && components[c].anyFolders) {
            retryComponent = ++c;
            retryAt = at;
        } else if (c < components.size() && matchesGlob(components[c].tokens, component(at))) {
            ++c;
            at = next(at);
        } else if (retryComponent) {
            c = *retryComponent;
            at = retryAt = next(retryAt);
        } else {
            return false;
        }
    }
    while (c < components.size() && components[c].anyFolders)
        ++c;
    return c == components.size();
}

// A glob over one name; a `*` that fails is retried one byte further on, and only the last one met.
bool ExclusionPatterns::matchesGlob(const std::vector<Token> &tokens, std::string_view text) const
{
    std::size_t t = 0;
    std::size_t i = 0;
    std::optional<std::size_t> retryToken;
    std::size_t retryAt = 0;
    while (i < text.size()) {
        if (t < tokens.size() && tokens[t].kind == TokenKind::Star) {
            retryToken = ++t;
            retryAt = i;
        } else if (t < tokens.size() && matchesByte(tokens[t], folded(static_cast<unsigned char>(text[i])))) {
            ++t;
            ++i;
        } else if (retryToken) {
            t = *retryToken;
            i = ++retryAt;
        } else {
            return false;
        }
    }
    while (t < tokens.size() && tokens[t].kind == TokenKind::Star)
        ++t;
    return t == tokens.size();
}

bool ExclusionPatterns::matchesByte(const Token &token, unsigned char byte) const
{
    switch (token.kind) {
    case TokenKind::Literal:
        return byte == token.byte;
    case TokenKind::Set:
        return Has(m_sets[token.set], byte);
    case TokenKind::AnyByte:
    case TokenKind::Star:
        return true;
    }
    return false;
}

bool ExclusionPatterns::sameBytes(std::string_view text, std::string_view literal) const
{
    if (!m_ignoreCase)
        return text == literal;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (Lower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(literal[i]))
            return false;
    return true;
}

unsigned char ExclusionPatterns::folded(unsigned char byte) const
{
    return m_ignoreCase ? Lower(byte) : byte;
}

std::vector<std::string> ExclusionPatterns::lines() const
{
    std::vector<std::string> lines;
    lines.reserve(m_rules.size());
    for (const Rule &rule : m_rules)
        lines.push_back(text(rule));
    return lines;
}

std::string ExclusionPatterns::text(const Rule &rule) const
{
    std::vector<Token> literal;
    for (const char c : rule.literal)
        literal.push_back({TokenKind::Literal, static_cast<unsigned char>(c), 0});
    std::string body;
    if (rule.kind == RuleKind::NameSuffix)
        body += '*';
    if (rule.kind == RuleKind::Name || rule.kind == RuleKind::NameSuffix || rule.kind == RuleKind::NamePrefix)
        body += text(literal);
    if (rule.kind == RuleKind::NamePrefix)
        body += '*';
    for (std::size_t c = 0; c < rule.components.size(); ++c) {
        const Component &component = rule.components[c];
        if (c > 0)
            body += '/';
        if (c + 2 == rule.components.size() && component.tokens.size() == 1 &&
            component.tokens.front().kind == TokenKind::Star && rule.components.back().anyFolders) {
            // a trailing `**`
            body += "**";
            break;
        }
        body += component.anyFolders ? "**" : text(component.tokens);
    }
    if (rule.kind == RuleKind::Path && body.find('/') == std::string::npos)
        body.insert(0, 1, '/');
    if (!rule.foldersOnly && body.back() == ' ')
        body.insert(body.size() - 1, 1, '\\');
    // a CR at the end of a line is taken for half of a line end
    if (!rule.foldersOnly && body.back() == '\r')
        body.replace(body.size() - 1, 1, "[\\\r]"); // as brackets holding it are written
    if (!rule.negated && (body.front() == '!' || body.front() == '#'))
        body.insert(0, 1, '\\');
    if (rule.negated)
        body.insert(0, 1, '!');
    if (rule.foldersOnly)
        body += '/';
    return body;
}

std::string ExclusionPatterns::text(const std::vector<Token> &tokens) const
{
    std::string text;
    for (const Token &token : tokens) {
        if (token.kind == TokenKind::Star)
            text += '*';
        else if (token.kind == TokenKind::AnyByte)
            text += '?';
        else if (token.kind == TokenKind::Set)
            text += this->text(m_sets[token.set]);
        else if (std::string_view("*?[\\").find(static_cast<char>(token.byte)) != std::string_view::npos)
            text += {'\\', static_cast<char>(token.byte)};
        else
            text += static_cast<char>(token.byte);
    }
    return text;
}

// The members written out, or the others after a '!' when they are fewer; runs of three or more as ranges. NUL
// and '/' never match, so they count for nothing.
std::string ExclusionPatterns::text(const ByteSet &set) const
{
    const auto counts = [](unsigned char byte) { return byte != 0 && byte != '/'; };
    std::size_t members = 0;
    for (unsigned byte = 0; byte < 256; ++byte)
        members += counts(static_cast<unsigned char>(byte)) && Has(set, static_cast<unsigned char>(byte));
    if (members == 254)
        return "?";
    const bool negated = members > 127;
    const auto written = [&](unsigned byte) {
        return byte < 256 && counts(static_cast<unsigned char>(byte)) &&
            Has(set, static_cast<unsigned char>(byte)) != negated;
    };
    const auto member = [](unsigned byte) {
        const auto c = static_cast<unsigned char>(byte);
        const bool plain = InRange(c, 'a', 'z') || InRange(c, 'A', 'Z') || InRange(c, '0', '9');
        return plain ? std::string(1, static_cast<char>(c)) : std::string {'\\', static_cast<char>(c)};
    };
    std::string text = negated ? "[!" : "[";
    for (unsigned byte = 1; byte < 256; ++byte) {
        if (!written(byte))
            continue;
        unsigned last = byte;
        while (written(last + 1))
            ++last;
        text += last - byte >= 2 ? member(byte) + "-" + member(last) : member(byte);
        if (last - byte >= 2)
            byte = last;
    }
    return text + "]";
}

} // namespace tarnwick
