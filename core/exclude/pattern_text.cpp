/*
 * Spells a compiled rule back out as one list line that compiles to the same verdicts. Name kinds
 * are rebuilt as tokens, each path component is written as its glob or `**`, and bracket sets are
 * printed from the shared table. Escapes are added only where the compiler would otherwise read a
 * byte differently: a glob byte, a leading `!` or `#`, or a trailing space or CR.
 */
#include "core/exclude/pattern_text.h"

#include <string_view>

namespace tarnwick::pattern {

namespace {

// The members written out, or the others after a '!' when they are fewer; runs of three or more as ranges. NUL
// and '/' never match, so they count for nothing.
std::string SetText(const ByteSet &set)
{
    // NUL and '/' never match a name, so they are left out of the count; 254 members is then every
    // byte that can match, the same as `?`.
    const auto counts = [](unsigned char byte) { return byte != 0 && byte != '/'; };
    std::size_t members = 0;
    for (unsigned byte = 0; byte < 256; ++byte)
        members += counts(static_cast<unsigned char>(byte)) && Has(set, static_cast<unsigned char>(byte));
    if (members == 254)
        return "?";
    // The smaller side is written: a set of 200 counted bytes prints its 54 others after `!`.
    const bool negated = members > 127;
    const auto written = [&](unsigned byte) {
        return byte < 256 && counts(static_cast<unsigned char>(byte)) &&
            Has(set, static_cast<unsigned char>(byte)) != negated;
    };
    const auto member = [](unsigned byte) {
        const auto c = static_cast<unsigned char>(byte);
        const bool plain = InRange(c, 'a', 'z') || InRange(c, 'A', 'Z') || InRange(c, '0', '9');
        // Only ASCII letters and digits go bare, so `]`, `-`, `!` and `^` never take a special
        // meaning inside the brackets.
        return plain ? std::string(1, static_cast<char>(c)) : std::string {'\\', static_cast<char>(c)};
    };
    std::string text = negated ? "[!" : "[";
    for (unsigned byte = 1; byte < 256; ++byte) {
        if (!written(byte))
            continue;
        // A run of three or more becomes a range and the loop skips past it; shorter runs go byte
        // by byte, so {a,b,c,x} gives [a-cx] and {a,b} gives [ab].
        unsigned last = byte;
        while (written(last + 1))
            ++last;
        text += last - byte >= 2 ? member(byte) + "-" + member(last) : member(byte);
        if (last - byte >= 2)
            byte = last;
    }
    return text + "]";
}

std::string TokensText(const std::vector<Token> &tokens, const std::vector<ByteSet> &sets)
{
    std::string text;
    for (const Token &token : tokens) {
        if (token.kind == TokenKind::Star)
            text += '*';
        else if (token.kind == TokenKind::AnyByte)
            text += '?';
        else if (token.kind == TokenKind::Set)
            text += SetText(sets[token.set]);
        else if (std::string_view("*?[\\").find(static_cast<char>(token.byte)) != std::string_view::npos)
            text += {'\\', static_cast<char>(token.byte)};
        else
            text += static_cast<char>(token.byte);
    }
    return text;
}

} // namespace

std::string RuleText(const Rule &rule, const std::vector<ByteSet> &sets)
{
    // Name kinds keep their bytes in literal; turning them back into tokens gives them the same
    // escaping as globs.
    std::vector<Token> literal;
    for (const char c : rule.literal)
        literal.push_back({TokenKind::Literal, static_cast<unsigned char>(c), 0});
    std::string body;
    if (rule.kind == RuleKind::NameSuffix)
        body += '*';
    if (rule.kind == RuleKind::Name || rule.kind == RuleKind::NameSuffix || rule.kind == RuleKind::NamePrefix)
        body += TokensText(literal, sets);
    if (rule.kind == RuleKind::NamePrefix)
        body += '*';
    for (std::size_t c = 0; c < rule.components.size(); ++c) {
        const Component &component = rule.components[c];
        if (c > 0)
            body += '/';
        // The compiler stores a trailing `**` as a one-star component followed by an any-folders
        // one; both are written as the one `**`.
        if (c + 2 == rule.components.size() && component.tokens.size() == 1 &&
            component.tokens.front().kind == TokenKind::Star && rule.components.back().anyFolders) {
            // a trailing `**`
            body += "**";
            break;
        }
        body += component.anyFolders ? "**" : TokensText(component.tokens, sets);
    }
    // A pattern anchored only by its leading slash lost that slash in compiling; without it the
    // line would match at any depth.
    if (rule.kind == RuleKind::Path && body.find('/') == std::string::npos)
        body.insert(0, 1, '/');
    // A last space would be dropped as a trailing blank, so it is escaped; after a folder's slash
    // it needs no escape.
    if (!rule.foldersOnly && body.back() == ' ')
        body.insert(body.size() - 1, 1, '\\');
    // a CR at the end of a line is taken for half of a line end
    if (!rule.foldersOnly && body.back() == '\r')
        body.replace(body.size() - 1, 1, "[\\\r]"); // as brackets holding it are written
    // Unescaped, these would read as negation or a comment; after the rule's own `!` the body's
    // first byte is read as written.
    if (!rule.negated && (body.front() == '!' || body.front() == '#'))
        body.insert(0, 1, '\\');
    if (rule.negated)
        body.insert(0, 1, '!');
    if (rule.foldersOnly)
        body += '/';
    return body;
}

} // namespace tarnwick::pattern
