#pragma once

#include "core/exclude/pattern_rule.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarnwick {

// A pattern that cannot be understood: the 1-based line of the list as the user typed it, and why, in words
// that can be shown to the user.
struct PatternError {
    std::size_t line = 0;
    std::string why;

    bool operator==(const PatternError &) const = default;
};

// The entries of a walked tree to leave out, from patterns in the syntax of git's .gitignore: `*`, `?`, `[...]`
// (ranges, `!` or `^` to negate, `]` first, [:alpha:] and the other POSIX classes), `**` as a whole path
// component, a slash anywhere but at the end anchoring the pattern to the top of the tree, a trailing slash for
// folders only, `!` to include again, `#` comments, `\` to escape, trailing blanks ignored unless escaped, and
// the last pattern that matches decides. Like git's, `?` and brackets stand for one byte of the UTF-8 name.
//
// The walk never descends into an excluded folder, so an entry is only ever asked about while every folder above
// it is included; that is why a file cannot be included again below an excluded folder, as in git.
//
// Matching is meant for every entry of every folder read: the patterns are compiled once, each call allocates
// nothing, and only the patterns that can begin and end as the name does are tried. Nothing changes once parsed,
// so the reading threads may all ask at once.
class ExclusionPatterns
{
public:
    // Excludes nothing.
    ExclusionPatterns() = default;

    // One pattern a line; blank lines and lines that begin with `#` are ignored. A line that cannot be understood
    // is named with why; every such line is named, and then no patterns are returned. ignoreCase folds ASCII
    // letters only, as git's core.ignorecase does: other letters must match exactly.
    static std::variant<ExclusionPatterns, std::vector<PatternError>> Parse(const std::vector<std::string> &lines,
                                                                            bool ignoreCase);

    bool empty() const { return m_rules.empty(); }

    // relativeDirectory: the folder holding the entry, relative to the top of the tree it is walked in, each
    // component followed by the platform's separator (kSeparator); "" for the top itself. name: the entry's
    // name. directory: whether the entry is a folder.
    bool excluded(std::string_view relativeDirectory, std::string_view name, bool directory) const
    {
        return !m_rules.empty() && lastMatchExcludes(relativeDirectory, name, directory);
    }

    // The patterns as understood, one a line, in a plain spelling that parses back to the same verdicts:
    // without comments, blank lines and needless escapes, and with folded letters when case is ignored.
    std::vector<std::string> lines() const;

    // The same patterns in the same order, understood the same way (so every entry gets the same verdict).
    bool operator==(const ExclusionPatterns &other) const
    {
        return m_ignoreCase == other.m_ignoreCase && lines() == other.lines();
    }

private:
    using ByteSet = pattern::ByteSet;
    using Token = pattern::Token;
    using Component = pattern::Component;
    using Rule = pattern::Rule;

    bool lastMatchExcludes(std::string_view relativeDirectory, std::string_view name, bool directory) const;
    bool matches(const Rule &rule, std::string_view relativeDirectory, std::string_view name) const;
    bool matchesPath(const std::vector<Component> &components, std::string_view relativeDirectory,
                     std::string_view name) const;
    bool matchesGlob(const std::vector<Token> &tokens, std::string_view text) const;
    bool matchesByte(const Token &token, unsigned char byte) const;
    bool sameBytes(std::string_view text, std::string_view literal) const;
    unsigned char folded(unsigned char byte) const;
    void index();
    ByteSet edgeBytes(const Rule &rule, bool last) const;

    bool m_ignoreCase = false;
    std::vector<Rule> m_rules;
    std::vector<ByteSet> m_sets;
    // A bit for each rule that can match a name: by the name's last byte for files (rows 0 to 255) and folders
    // (256 to 511), and by its first byte (512 to 767), the bytes folded; m_words words a row.
    std::size_t m_words = 0;
    std::vector<std::uint64_t> m_candidates;
};

} // namespace tarnwick
