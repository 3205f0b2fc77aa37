#include "core/exclude/bracket_set.h"

namespace tarnwick::pattern {

namespace {

constexpr std::string_view kUnclosed = "a [ is never closed by a ]";
constexpr std::string_view kEmptySet = "the brackets match no character a name can hold";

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

std::string Quoted(unsigned char byte)
{
    return std::string(1, '\'') + static_cast<char>(byte) + '\'';
}

// A range reversed is an error: git reduces it to its first member, which cannot be what was meant.
std::optional<std::string> ReadRange(std::string_view body, std::size_t &i, unsigned char first, ByteSet &set)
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
std::optional<std::string> AddClass(std::string_view name, ByteSet &set)
{
    bool known = true;
    for (unsigned byte = 0; byte < 256 && known; ++byte)
        if (InClass(name, static_cast<unsigned char>(byte), known))
            Add(set, static_cast<unsigned char>(byte));
    if (!known)
        return "[:" + std::string(name) + ":] is not a class of characters";
    return std::nullopt;
}

std::optional<std::string> ReadSet(std::string_view body, std::size_t &i, ByteSet &set, bool &negated)
{
    const std::size_t n = body.size();
    ++i;
    negated = i < n && (body[i] == '!' || body[i] == '^');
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
            if (std::optional<std::string> error = ReadRange(body, i, static_cast<unsigned char>(previous), set))
                return error;
            previous = -1;
            continue;
        } else if (c == '[' && i + 1 < n && body[i + 1] == ':') {
            const std::size_t close = body.find(']', i + 2);
            if (close == std::string_view::npos)
                return std::string(kUnclosed);
            if (close > i + 2 && body[close - 1] == ':') {
                if (std::optional<std::string> error = AddClass(body.substr(i + 2, close - 1 - (i + 2)), set))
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
    return std::nullopt;
}

// With case ignored a letter stands for both its cases, before a '!' leaves them both out. No name holds
// NUL, and brackets never match a slash, so a set of only those matches nothing.
std::optional<std::string> AddSet(ByteSet set, bool negated, bool ignoreCase, std::vector<ByteSet> &sets,
                                  std::vector<Token> &tokens)
{
    if (ignoreCase)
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
    tokens.push_back({TokenKind::Set, 0, static_cast<std::uint32_t>(sets.size())});
    sets.push_back(set);
    return std::nullopt;
}

} // namespace

std::optional<std::string> ReadBracketSet(std::string_view body, std::size_t &i, bool ignoreCase,
                                          std::vector<ByteSet> &sets, std::vector<Token> &tokens)
{
    ByteSet set {};
    bool negated = false;
    if (std::optional<std::string> error = ReadSet(body, i, set, negated))
        return error;
    return AddSet(set, negated, ignoreCase, sets, tokens);
}

} // namespace tarnwick::pattern
