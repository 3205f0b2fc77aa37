/*
 * Compiles exclusion lines into rules and decides whether the last rule that matches a file or
 * directory name excludes it. Parse compiles every line, keeps each error with its 1-based line
 * number, and returns the errors instead of patterns when there are any. Otherwise index() builds
 * bitmaps of candidate rules, keyed by the byte a matching name can begin or end with.
 * lastMatchExcludes ANDs the two rows for a name and tries the candidates from the last rule
 * backwards, running each one's literal, glob or path match until one matches.
 */
#include "core/exclude/exclusion_patterns.h"

#include "core/exclude/pattern_compiler.h"
#include "core/exclude/pattern_text.h"

#include "core/text/paths.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <utility>

namespace tarnwick {

namespace {

using namespace pattern;

// Every byte set: used wherever a rule's edge cannot be narrowed.
constexpr ByteSet kAllBytes = {~std::uint64_t {0}, ~std::uint64_t {0}, ~std::uint64_t {0}, ~std::uint64_t {0}};

} // namespace

std::variant<ExclusionPatterns, std::vector<PatternError>>
ExclusionPatterns::Parse(const std::vector<std::string> &lines, bool ignoreCase)
{
    ExclusionPatterns patterns;
    patterns.m_ignoreCase = ignoreCase;
    pattern::PatternCompiler compiler(patterns.m_sets, ignoreCase);
    std::vector<PatternError> errors;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        pattern::PatternCompiler::Result result = compiler.compile(lines[i]);
        // Results that are neither an error nor a rule add nothing.
        if (std::string *why = std::get_if<std::string>(&result))
            errors.push_back({i + 1, std::move(*why)});
        else if (Rule *rule = std::get_if<Rule>(&result))
            patterns.m_rules.push_back(std::move(*rule));
    }
    // Any error drops every rule, so the caller gets either all the errors or a usable set.
    if (!errors.empty())
        return errors;
    patterns.index();
    return patterns;
}

void ExclusionPatterns::index()
{
    // There are 768 rows of m_words words. Rows 0-255 go by a file name's last byte, 256-511 by a
    // directory name's last byte, and 512-767 by either one's first byte. Rule r is bit r % 64 of
    // word r / 64. Example: 70 rules give 2 words, and rule 65 is bit 1 of word 1.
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
            // Rules for folders only go in the directory rows alone, so a file name never tests
            // them.
            if (!m_rules[r].foldersOnly)
                m_candidates[byte * m_words + word] |= bit;
        }
    }
}

// The bytes a name can begin or end with when the rule matches it (folded when case is ignored).
ExclusionPatterns::ByteSet ExclusionPatterns::edgeBytes(const Rule &rule, bool last) const
{
    ByteSet bytes {};
    // A Name literal fixes both edges, a suffix fixes the last byte and a prefix the first. Other
    // edges fall through to the glob's tokens or to every byte.
    const bool literal =
        rule.kind == RuleKind::Name || rule.kind == (last ? RuleKind::NameSuffix : RuleKind::NamePrefix);
    if (literal && !rule.literal.empty()) {
        Add(bytes, static_cast<unsigned char>(last ? rule.literal.back() : rule.literal.front()));
        return bytes;
    }
    if (rule.kind != RuleKind::NameGlob && rule.kind != RuleKind::Path)
        return kAllBytes;
    // The last component is the one that meets the name, since any components after it must be
    // `**`. A `**` there, or a star or any-byte token at the edge, allows every byte.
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
    // An empty name has no first or last byte to look up and is never excluded.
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
    // Example: directory "a/b" and name "c" give nameAt 3. At 0 the component is "a" and next is
    // 2. "b" ends at 3, and next is capped at 3, which is the name; next(3) is 4, past the end. An
    // empty directory puts the name at 0.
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
        // A `**` takes no component itself; it records where to resume if a later component fails.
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
    // Trailing `**` can match zero components, so they may be left over.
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
        // A star takes no byte itself; it records where to resume if a later token fails.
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
    // Callers have already checked that text has the literal's size. With case ignored, only the
    // text is lowered before each byte is compared.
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
    // Each kept rule turned back into text, in the order of the lines that compiled.
    std::vector<std::string> lines;
    lines.reserve(m_rules.size());
    for (const Rule &rule : m_rules)
        lines.push_back(pattern::RuleText(rule, m_sets));
    return lines;
}

} // namespace tarnwick
