#pragma once

// One pattern of an exclusion list as it is compiled: what ExclusionPatterns matches, PatternCompiler builds and
// PatternText spells out again.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::pattern {

// A set of bytes, a bit each.
using ByteSet = std::array<std::uint64_t, 4>;

inline bool Has(const ByteSet &set, unsigned char byte)
{
    return (set[byte >> 6] >> (byte & 63)) & 1;
}

inline void Add(ByteSet &set, unsigned char byte)
{
    set[byte >> 6] |= std::uint64_t {1} << (byte & 63);
}

inline void Remove(ByteSet &set, unsigned char byte)
{
    set[byte >> 6] &= ~(std::uint64_t {1} << (byte & 63));
}

inline bool InRange(unsigned char byte, unsigned char low, unsigned char high)
{
    return byte >= low && byte <= high;
}

// ASCII letters only, as git's core.ignorecase folds them.
inline unsigned char Lower(unsigned char byte)
{
    return InRange(byte, 'A', 'Z') ? static_cast<unsigned char>(byte + 32) : byte;
}

enum class TokenKind : std::uint8_t { Literal, AnyByte, Set, Star };
struct Token {
    TokenKind kind = TokenKind::Literal;
    unsigned char byte = 0; // Literal: folded when case is ignored
    std::uint32_t set = 0; // Set: index into the list's sets
};
// One component of a path pattern: a glob over one name, or `**`, any number of folders (none included).
struct Component {
    bool anyFolders = false;
    std::vector<Token> tokens;
};
// The kinds a walk meets most get a comparison of bytes; the rest the general glob.
enum class RuleKind : std::uint8_t { Name, NameSuffix, NamePrefix, NameGlob, Path };
struct Rule {
    RuleKind kind = RuleKind::NameGlob;
    bool negated = false;
    bool foldersOnly = false;
    std::string literal; // Name, NameSuffix, NamePrefix
    std::vector<Component> components; // NameGlob: the one glob over the name; Path: from the top down
};

} // namespace tarnwick::pattern
