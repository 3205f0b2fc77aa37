#pragma once

#include "core/exclude/pattern_rule.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarnwick::pattern {

// Turns the lines of an exclusion list into rules, one at a time, in git's reading of .gitignore.
class PatternCompiler
{
public:
    // sets: where the rules' bracket sets go; ignoreCase: literals are folded (ASCII letters only).
    PatternCompiler(std::vector<ByteSet> &sets, bool ignoreCase)
        : m_sets(sets)
        , m_ignoreCase(ignoreCase)
    {
    }

    // No rule for a blank line or a comment; the reason, in words for the user, for a line that cannot be
    // understood.
    using Result = std::variant<std::monostate, Rule, std::string>;
    Result compile(std::string_view line);

private:
    std::optional<std::string> readComponents(std::string_view body, std::vector<Component> &components);
    std::optional<std::string> readToken(std::string_view body, std::size_t &i, std::vector<Component> &components);
    void readStars(std::string_view body, std::size_t &i, std::vector<Component> &components);
    void classify(Rule &rule) const;
    unsigned char folded(unsigned char byte) const { return m_ignoreCase ? Lower(byte) : byte; }

    std::vector<ByteSet> &m_sets;
    bool m_ignoreCase;
    bool m_path = false; // the line being compiled is anchored
};

} // namespace tarnwick::pattern
